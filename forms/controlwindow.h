// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows behind controls. FocusWindow tells the control of its focus
// alone, for windows that work their mouse and keys themselves (a text box,
// a list); ControlWindow hands the control its mouse and key events too.

#include "control.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

template <class Base> class FocusWindow : public Base {
public:
    using Base::Base;
    // Guarded: a window can outlive its control and lose the focus after it.
    QPointer<Control> control;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        Base::focusInEvent(event);
        if (control)
            control->handleFocus(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        Base::focusOutEvent(event);
        if (control)
            control->handleFocus(false);
    }
};

template <class Base> class ControlWindow : public FocusWindow<Base> {
public:
    using FocusWindow<Base>::FocusWindow;
    using FocusWindow<Base>::control;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (control)
            control->handleMousePress(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (control)
            control->handleMouseMove(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (control)
            control->handleMouseRelease(event);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (control)
            control->handleDoubleClick();
    }
    // The key still goes on to the window's own handling (and its parent).
    void keyPressEvent(QKeyEvent* event) override
    {
        if (control)
            control->handleKeyPress(event);
        Base::keyPressEvent(event);
    }
};
