// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who a modal window belongs to, and handing the keyboard back to it when the
// modal window closes: a window manager may do that itself, a bare X server
// never does.

class QWidget;

// The window a box without an owner of its own belongs to: the active window,
// else a visible ordinary window of the program; null when none shows.
[[nodiscard]] QWidget* modalOwner();

// Activates `owner` again if it is still on screen.
void giveFocusBack(QWidget* owner);
