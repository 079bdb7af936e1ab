// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the X display named by $DISPLAY can be reached, asked before any
// window is made so that a missing display is reported in one plain line.

#include <QString>

[[nodiscard]] bool isDisplayReachable();
[[nodiscard]] QString displayName();

// In a Wayland session Kelvo's windows go through XWayland: selects Qt's xcb
// platform unless QT_QPA_PLATFORM already names one. Call before the
// application object is made.
void preferX11OnWayland();
