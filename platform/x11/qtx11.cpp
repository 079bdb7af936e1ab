// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/qtx11.h"

const QNativeInterface::QX11Application* qtX11()
{
    // The cast gives null both before an application object exists and for one without a GUI.
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}
