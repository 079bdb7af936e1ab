// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing on the screen itself, outside any window, in screen pixels: the
// screen's device context, solid brushes and filled rectangles. What is drawn
// shows at once, above every window, and takes no input; it goes when the
// device context is released. Tests watch the calls through an observer,
// which can also make the release fail.

#include "platform/syscolors.h"
#include "windowing/windowpos.h"

#include <QList>

#include <functional>

struct DeviceContext;
using HDC = DeviceContext*;
struct SolidBrush;
using HBRUSH = SolidBrush*;

// A device context for the whole screen (window 0); other windows have none
// here and get 0. It starts with a white brush and a black pen one pixel wide.
[[nodiscard]] HDC GetDC(HWND window);
// Returns 1, or 0 for a device context that is not the screen's or no longer
// in use.
int ReleaseDC(HWND window, HDC dc);

// What the screen's device contexts have drawn stays on the screen when they
// are released, until `window`, about to be shown over it, is visible there;
// so nothing flickers away before the window is up. It goes as well when the
// window is hidden or destroyed first.
void keepScreenDrawingUntilShown(HWND window);

[[nodiscard]] HBRUSH CreateSolidBrush(COLORREF colour);
// Selects the brush into the device context and returns the one it held.
HBRUSH SelectObject(HDC dc, HBRUSH brush);
// Frees a brush made by CreateSolidBrush. Returns 1, or 0 for a brush that is
// still selected into a device context or was never made here.
int DeleteObject(HBRUSH brush);

// Fills left..right-1 x top..bottom-1 with the brush and outlines it with the
// pen. Returns 1, or 0 for an unknown device context.
int Rectangle(HDC dc, int left, int top, int right, int bottom);

enum class ScreenCall { GetDC, ReleaseDC, CreateSolidBrush, SelectObject, DeleteObject, Rectangle };

struct ScreenCallRecord {
    ScreenCall call = ScreenCall::GetDC;
    RECT rect;            // Rectangle: as given
    COLORREF colour = 0;  // CreateSolidBrush: its colour; SelectObject: the one selected; Rectangle: the fill
    int result = 0;
};

class ScreenDrawingObserver {
public:
    virtual ~ScreenDrawingObserver() = default;
    // After each call has done its work: a rectangle is on screen by then.
    virtual void called(const ScreenCallRecord& record) = 0;
    // Whether ReleaseDC reports failure. It still takes the drawing away.
    [[nodiscard]] virtual bool releaseFails() const { return false; }
};

void setScreenDrawingObserver(ScreenDrawingObserver* observer);

// Keeps every call made while it lives.
class RecordingScreenDrawing : public ScreenDrawingObserver {
public:
    RecordingScreenDrawing() { setScreenDrawingObserver(this); }
    ~RecordingScreenDrawing() override { setScreenDrawingObserver(nullptr); }
    void called(const ScreenCallRecord& record) override
    {
        calls.append(record);
        if (afterCall)
            afterCall(record);
    }
    [[nodiscard]] bool releaseFails() const override { return failRelease; }
    [[nodiscard]] QList<RECT> rectangles() const;
    [[nodiscard]] QList<ScreenCall> sequence() const;

    QList<ScreenCallRecord> calls;
    bool failRelease = false;
    std::function<void(const ScreenCallRecord&)> afterCall;  // e.g. to look at the screen part-way
};
