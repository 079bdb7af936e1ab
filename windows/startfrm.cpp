// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "startfrm.h"

#include "forms/application.h"
#include "forms/messagebox.h"
#include "services/bevelframe.h"
#include "startfrmdesign.h"
#include "windowing/screendc.h"

#include <cmath>

namespace {

constexpr int TickLimit = 3;
constexpr int AnimationSteps = 400;
constexpr int TickInterval = 1000;  // ms

// Whole pixels, halves to even.
int whole(double value)
{
    return int(std::nearbyint(value));
}

// Step `i` of the opening: w x h scaled by i / steps, centred in `window`.
RECT openingStep(const RECT& window, int i)
{
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    const int cw = whole(double(w) * i / AnimationSteps);
    const int ch = whole(double(h) * i / AnimationSteps);
    const int x = whole(window.left + (w - cw) / 2.0);
    const int y = whole(window.top + (h - ch) / 2.0);
    return {x, y, x + cw, y + ch};
}

}  // namespace

StartFrm::StartFrm(QObject* parent)
    : QObject(parent), StartFrmForm(STARTFRM()), Label3(StartFrmForm.control<Label>(QStringLiteral("Label3"))),
      Timer1(this)
{
    // Up over the program without taking the keyboard from its window. Qt
    // reads this as it makes the window, so it is set before anything does.
    StartFrmForm.hWnd()->setAttribute(Qt::WA_ShowWithoutActivating);
    Timer1.setEnabled(false);
    connect(&Timer1, &Timer::timer, this, &StartFrm::Timer1_Timer);
    // Unloading ends the window and its timer with it.
    connect(&StartFrmForm, &Form::unload, this, [this] { Timer1.setEnabled(false); });
}

void StartFrm::Show()
{
    if (shown_ || StartFrmForm.isUnloaded())
        return;
    shown_ = true;
    Form_Load();
}

void StartFrm::Unload()
{
    if (!StartFrmForm.isUnloaded())
        StartFrmForm.close();
}

bool StartFrm::isLoaded() const
{
    return shown_ && !StartFrmForm.isUnloaded();
}

void StartFrm::Form_Load()
{
    StartFrmForm.centreOnPrimaryMonitor();
    Label3.setCaption(App().title());
    AnimateOpening(StartFrmForm);
    DrawRaisedBevel(StartFrmForm);
    Timer1.setInterval(TickInterval);
    Timer1.setEnabled(true);
    MakeTopmost(StartFrmForm.hWnd());
}

// The counter is never reset, so "reaches" rather than "equals" the limit:
// the third tick closes the window.
void StartFrm::Timer1_Timer()
{
    ++TickCount;
    if (TickCount >= TickLimit)
        Unload();
}

void AnimateOpening(Form& window)
{
    const RECT rect = GetWindowRect(window.hWnd());
    HDC dc = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(window.backColor());
    HBRUSH previous = SelectObject(dc, brush);
    for (int i = 1; i <= AnimationSteps; ++i) {
        const RECT step = openingStep(rect, i);
        (void)Rectangle(dc, step.left, step.top, step.right, step.bottom);
    }
    (void)SelectObject(dc, previous);
    // The rectangles stay on the screen until the window is up over them.
    keepScreenDrawingUntilShown(window.hWnd());
    if (ReleaseDC(nullptr, dc) == 0)
        MsgBox(QStringLiteral("Unable to Release Device Context"), MB_ICONSTOP);
    (void)DeleteObject(brush);
    window.show();
}

void MakeTopmost(QWidget* window)
{
    const RECT rect = GetWindowRect(window);
    (void)SetWindowPos(window, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
