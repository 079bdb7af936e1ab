// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/display.h"

#include <QtGlobal>

// Xlib's macros (Bool, Status, None) clash with Qt's names: X11 headers last.
#include "platform/x11/x11handles.h"

bool isDisplayReachable()
{
    return X11Display(XOpenDisplay(nullptr)).isValid();
}

QString displayName()
{
    return QString::fromLocal8Bit(XDisplayName(nullptr));
}

void preferX11OnWayland()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}
