// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo: places the desktop wallpaper bitmap.

#include "forms/application.h"
#include "forms/sessionend.h"
#include "mainwindow/mainwindow.h"
#include "platform/interruption.h"
#include "platform/librarywarnings.h"
#include "platform/x11/display.h"
#include "windowing/syspalette.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    silenceLibraryWarnings();
    preferX11OnWayland();
    if (!isDisplayReachable()) {
        std::fprintf(stderr,
                     "kelvo: cannot open the X display \"%s\"; Kelvo needs an X11 session, or XWayland in a "
                     "Wayland session.\n",
                     qPrintable(displayName()));
        return 1;
    }
    QApplication app(argc, argv);
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));
    App().setInstalledName(QStringLiteral("kelvo"));
    // Every window in the desktop's colour scheme, whatever the platform's theme.
    useSystemColours();
    // Every text of Kelvo is Japanese, so Qt's own are too, whatever the locale;
    // without the translation they stay English.
    loadQtTranslations(QStringLiteral("ja"));
    closeFormsOnSessionEnd();

    MainWindow window;
    window.Form_Load();
    const int result = app.exec();
    if (!window.KELVOIN.isUnloaded())
        window.KELVOIN.close();
    // The settings are saved by now; a decode given up on must not run on
    // while the statics are destroyed.
    endNowIfCallsLeftRunning(result);
    return result;
}
