// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X side of the screen's device context: a window of its own above all
// others, on a private connection, that takes no input and shows what is
// drawn on the screen. It covers what has been drawn so far and grows with
// it; until it exists the screen is untouched. It goes with its device
// context, unless a window to be shown over it takes it over.

#include "platform/syscolors.h"

#include <QPointer>
#include <QRect>

#include <memory>

class QWidget;

class X11ScreenOverlay {
public:
    // Null when the program is not on an X display.
    [[nodiscard]] static std::unique_ptr<X11ScreenOverlay> open();
    ~X11ScreenOverlay();
    X11ScreenOverlay(const X11ScreenOverlay&) = delete;
    X11ScreenOverlay& operator=(const X11ScreenOverlay&) = delete;

    // `area` filled with `fill` and outlined one pixel wide with `outline`, in
    // screen pixels; on screen when this returns.
    void drawRectangle(const QRect& area, COLORREF fill, COLORREF outline);
    // The part of the screen the overlay covers; empty before the first drawing.
    [[nodiscard]] QRect covered() const;

private:
    struct State;
    class Handover;
    // Declared with the screen's device context (windowing/screendc.h).
    friend void keepScreenDrawingUntilShown(QWidget* window);
    explicit X11ScreenOverlay(std::unique_ptr<State> state);
    void handTo(QWidget* window, unsigned long id);
    std::unique_ptr<State> state_;
    QPointer<QWidget> heir_;
};
