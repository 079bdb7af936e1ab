// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending a window a message, as far as programs here need it: the system
// move command that lets the user drag a window by any part of it as by its
// title bar. Other messages are accepted and answered with 0.

#include <QtGlobal>

class QWidget;

constexpr unsigned WM_SYSCOMMAND = 0x0112;

// The window's standard system commands, as its system menu sends them.
constexpr int SC_SIZE = 0xF000;
constexpr int SC_MOVE = 0xF010;
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_MAXIMIZE = 0xF030;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;
constexpr int HTCAPTION = 2;  // added to SC_MOVE: move as if by the title bar

// Ends any mouse capture, so the window manager can take the pointer over.
void ReleaseCapture();

// WM_SYSCOMMAND with SC_MOVE + HTCAPTION (0xF012) starts the window system's
// own interactive move of `hWnd`'s window while a mouse button is held down.
// Where no window manager offers one (as on a bare X server), the window
// follows the pointer itself until the buttons are released. Returns 0.
qintptr SendMessage(QWidget* hWnd, unsigned message, quintptr wParam, qintptr lParam);
