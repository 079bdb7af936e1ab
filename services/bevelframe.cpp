// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bevelframe.h"

#include "forms/control.h"
#include "forms/form.h"
#include "platform/syscolors.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// The scheme's button shadow and highlight (128 128 128 and white in the
// standard one), as system colours the form resolves when it draws.
constexpr COLORREF DarkGrey = 0x80000000u | COLOR_BTNSHADOW;
constexpr COLORREF White = 0x80000000u | COLOR_BTNHIGHLIGHT;

// A coordinate as a signed 16-bit whole number, rounded half to even;
// beyond that range it stays at the range's end.
double wholeUnits(double value)
{
    return std::clamp(std::nearbyint(value), -32768.0, 32767.0);
}

}  // namespace

void DrawBevelFrame(const Control& control, Form& surface)
{
    const double x1 = wholeUnits(control.left() - 30);
    const double y1 = wholeUnits(control.top() - 30);
    const double w = wholeUnits(control.width() + 50);
    const double h = wholeUnits(control.height() + 50);
    surface.line({x1 + 10, y1 + 10}, {w - 30, 0}, DarkGrey);
    surface.line({x1 + 10, y1 + 10}, {0, h - 20}, DarkGrey);
    surface.line({x1, y1}, {w, 0}, DarkGrey);
    surface.line({0, h}, White);
    surface.line({-w, 0}, White);
    surface.line({0, -h}, DarkGrey);
}

void DrawRaisedBevel(Form& form)
{
    const double sw = form.scaleWidth();
    const double sh = form.scaleHeight();
    form.line({0, 0}, {sw - 10, 0}, White);
    form.line({0, sh - 10}, DarkGrey);
    form.line({-sw + 10, 0}, DarkGrey);
    form.line({0, -sh}, White);
}

void DrawSunkenFrame(const Control& control, Form& form)
{
    const double l = control.left();
    const double t = control.top();
    const double w = control.width();
    const double h = control.height();
    form.line({l - 20, t - 30}, {w + 40, 0}, DarkGrey);
    form.line({0, h + 40}, White);
    form.line({-(w + 40), 0}, White);
    form.line({0, -(h + 40)}, DarkGrey);
    form.line({l, t - 10}, {w, 0}, GetSysColor(COLOR_ACTIVECAPTION));
}
