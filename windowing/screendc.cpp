// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/screendc.h"

#include "windowing/x11screenoverlay.h"

#include <algorithm>
#include <memory>
#include <vector>

// Carries a small set of screen drawing calls over to an X11 overlay. Device contexts and brushes
// are heap objects owned by one list per type, and callers hold their addresses as handles, which
// are looked up before use. Drawing runs from GetDC through SelectObject and Rectangle to
// ReleaseDC. A brush must be selected out, or its context released, before DeleteObject takes it.
// The drawing calls pass their outcome to the one global observer, when it is set.
struct SolidBrush {
    COLORREF colour = 0;
};

struct DeviceContext {
    std::unique_ptr<X11ScreenOverlay> overlay;  // null off X: the drawing is only reported
    HBRUSH brush = nullptr;
    COLORREF pen = 0x00000000;
};

namespace {

constexpr COLORREF White = 0x00FFFFFF;

ScreenDrawingObserver* observer = nullptr;

// Kept out of the live list, so DeleteObject refuses it, and SelectObject has to admit it by a
// test of its own.
SolidBrush& whiteBrush()
{
    static SolidBrush brush{White};
    return brush;
}

// Handles are the addresses of the objects these own, so a handle that was
// released or never made is recognised instead of followed.
template <typename T> std::vector<std::unique_ptr<T>>& live()
{
    static std::vector<std::unique_ptr<T>> objects;
    return objects;
}

// Compares addresses without reading through the handle.
template <typename T> auto findLive(const T* handle)
{
    auto& objects = live<T>();
    return std::find_if(objects.begin(), objects.end(), [handle](const auto& o) { return o.get() == handle; });
}

template <typename T> bool isLive(const T* handle)
{
    return handle && findLive(handle) != live<T>().end();
}

int report(ScreenCall call, int result, COLORREF colour = 0, RECT rect = {})
{
    if (observer)
        observer->called({call, rect, colour, result});
    return result;
}

bool isSelected(const SolidBrush* brush)
{
    const auto& dcs = live<DeviceContext>();
    return std::any_of(dcs.begin(), dcs.end(), [brush](const auto& dc) { return dc->brush == brush; });
}

}  // namespace

void setScreenDrawingObserver(ScreenDrawingObserver* newObserver)
{
    observer = newObserver;
}

HDC GetDC(HWND window)
{
    if (window) {
        report(ScreenCall::GetDC, 0);
        return nullptr;
    }
    auto dc = std::make_unique<DeviceContext>();
    dc->overlay = X11ScreenOverlay::open();
    dc->brush = &whiteBrush();
    // Taken before the move empties dc. The object stays at this address even when the vector
    // grows.
    HDC handle = dc.get();
    live<DeviceContext>().push_back(std::move(dc));
    report(ScreenCall::GetDC, 1);
    return handle;
}

int ReleaseDC(HWND window, HDC dc)
{
    const auto found = findLive(dc);
    if (window || found == live<DeviceContext>().end())
        return report(ScreenCall::ReleaseDC, 0);
    // Erased before the report, so the observer runs with the context already gone and its brush
    // no longer selected there.
    live<DeviceContext>().erase(found);
    return report(ScreenCall::ReleaseDC, observer && observer->releaseFails() ? 0 : 1);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto brush = std::make_unique<SolidBrush>(SolidBrush{colour});
    HBRUSH handle = brush.get();
    live<SolidBrush>().push_back(std::move(brush));
    report(ScreenCall::CreateSolidBrush, 1, colour);
    return handle;
}

HBRUSH SelectObject(HDC dc, HBRUSH brush)
{
    if (!isLive(dc) || !(brush == &whiteBrush() || isLive(brush))) {
        report(ScreenCall::SelectObject, 0);
        return nullptr;
    }
    HBRUSH previous = dc->brush;
    dc->brush = brush;
    report(ScreenCall::SelectObject, 1, brush->colour);
    return previous;
}

int DeleteObject(HBRUSH brush)
{
    const auto found = findLive(brush);
    if (found == live<SolidBrush>().end() || isSelected(brush))
        return report(ScreenCall::DeleteObject, 0);
    // Read before the erase frees the brush.
    const COLORREF colour = brush->colour;
    live<SolidBrush>().erase(found);
    return report(ScreenCall::DeleteObject, 1, colour);
}

int Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    const RECT rect{left, top, right, bottom};
    if (!isLive(dc))
        return report(ScreenCall::Rectangle, 0, 0, rect);
    // A QRect made from two corners includes both, so the exclusive edges lose one: left 10 and
    // right 13 cover columns 10 to 12. An empty or reversed rectangle draws nothing but still
    // gives 1.
    if (dc->overlay && right > left && bottom > top)
        dc->overlay->drawRectangle(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), dc->brush->colour, dc->pen);
    return report(ScreenCall::Rectangle, 1, dc->brush->colour, rect);
}

QList<RECT> RecordingScreenDrawing::rectangles() const
{
    QList<RECT> result;
    for (const ScreenCallRecord& record : calls) {
        if (record.call == ScreenCall::Rectangle)
            result.append(record.rect);
    }
    return result;
}

QList<ScreenCall> RecordingScreenDrawing::sequence() const
{
    QList<ScreenCall> result;
    for (const ScreenCallRecord& record : calls)
        result.append(record.call);
    return result;
}
