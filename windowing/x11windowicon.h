// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon a window shows taskbars and switchers (_NET_WM_ICON), every size
// at its own pixels: Qt scales each size by the display's scale first, so a
// 16-px icon would reach a 1.25 display as a blurred 20-px one.

class QIcon;
class QWidget;

// Gives the window manager every size `icon` has, 1:1, for the top-level
// `window`; nothing off X or for a window not made yet.
void setWindowManagerIcon(QWidget* window, const QIcon& icon);
