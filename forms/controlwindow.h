// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window behind a control: hands the control its mouse events.

#include "control.h"

#include <QMouseEvent>

template <class Base> class ControlWindow : public Base {
public:
    using Base::Base;
    Control* control = nullptr;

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
};
