// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own connection to the X server, for the stand-ins that need to know
// which display the program is on or to act on its windows.

#include <QGuiApplication>

// Qt's X11 interface; null when the program is not on X (or has no
// application yet).
[[nodiscard]] const QNativeInterface::QX11Application* qtX11();
