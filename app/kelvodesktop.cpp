// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-desktop: draws the desktop from WIN.INI once, as the old desktop did
// when it started, for a session's autostart. The origin, tiling and colours
// are read from WIN.INI by the wallpaper call itself, and the desktop it
// goes to is the session's own; a failure says which desktop and why.

#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/interruption.h"
#include "platform/librarywarnings.h"
#include "platform/profile/profile.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// How long a login may take to bring up the session's desktop.
constexpr int sessionDesktopWaitMs = 10000;

const char usage[] = "usage: kelvo-desktop  (sets the desktop wallpaper named in WIN.INI [Desktop] Wallpaper)\n";

// The bitmap WIN.INI names; a missing or empty key means no wallpaper.
QString wallpaperFromWinIni()
{
    QString buffer;
    (void)GetProfileString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), QString(), buffer, 255);
    const QString path = bufferText(buffer);
    return path.isEmpty() ? QStringLiteral("(なし)") : path;
}

int fail(const QString& reason)
{
    std::fprintf(stderr, "kelvo-desktop: %s\n",
                 qPrintable(QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 1)
        return fail(QStringLiteral("unexpected argument \"%1\"; it takes none (see --help)")
                        .arg(QString::fromLocal8Bit(argv[1])));
    silenceLibraryWarnings();
    // The desktops' services are reached over D-Bus, which wants an application object.
    QCoreApplication app(argc, argv);
    // The end of the session stops a long decode; the program then ends as
    // the signal ends it, the desktop left as it was.
    interruptDecodesOn({SIGTERM, SIGHUP, SIGINT});
    // The desktop not up by then (or the session ended first) is the choice's
    // to report, or to fall back from.
    (void)waitForSessionDesktop(sessionDesktopWaitMs);
    endAsSignalled();
    const Result<> result = setDesktopWallpaper(wallpaperFromWinIni(), 0);
    endAsSignalled();
    return result.has_value() ? 0 : fail(result.error());
}
