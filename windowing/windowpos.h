// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's place on the screen and in the stacking order, in screen pixels:
// its outer rectangle, and moving, sizing and stacking it. A topmost window
// stays above every window that is not.

class QWidget;
using HWND = QWidget*;

// Right and bottom lie just outside the rectangle.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

// The window's outer rectangle, frame included; a child window's in screen
// pixels too. An empty rectangle for no window.
[[nodiscard]] RECT GetWindowRect(HWND window);

// Where SetWindowPos puts the window in the stacking order.
enum class InsertAfter { Top, Bottom, Topmost, NoTopmost };
constexpr InsertAfter HWND_TOP = InsertAfter::Top;
constexpr InsertAfter HWND_BOTTOM = InsertAfter::Bottom;
constexpr InsertAfter HWND_TOPMOST = InsertAfter::Topmost;
constexpr InsertAfter HWND_NOTOPMOST = InsertAfter::NoTopmost;

constexpr unsigned SWP_NOSIZE = 0x0001;
constexpr unsigned SWP_NOMOVE = 0x0002;
constexpr unsigned SWP_NOZORDER = 0x0004;
constexpr unsigned SWP_NOACTIVATE = 0x0010;
constexpr unsigned SWP_SHOWWINDOW = 0x0040;
constexpr unsigned SWP_HIDEWINDOW = 0x0080;

// Stacks the window as `insertAfter` says, moves its outer top-left corner to
// (x, y) and gives it the outer size cx x cy, each unless a flag says not to;
// then shows or hides it. Without SWP_NOACTIVATE it is activated too.
// Returns 1, or 0 for no window.
int SetWindowPos(HWND window, InsertAfter insertAfter, int x, int y, int cx, int cy, unsigned flags);
