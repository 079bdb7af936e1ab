// kelvo-desktop: draws the desktop from WIN.INI once, as the old desktop did
// when it started, for a session's autostart. The origin, tiling and colours
// are read from WIN.INI by SystemParametersInfo itself.

#include "platform/desktopwallpaper.h"
#include "platform/dibreader.h"
#include "platform/display.h"
#include "platform/profile.h"

#include <cstdio>
#include <cstring>

namespace {

const char usage[] = "usage: kelvo-desktop  (sets the desktop wallpaper named in WIN.INI [Desktop] Wallpaper)\n";

// The bitmap WIN.INI names; a missing or empty key means no wallpaper.
QString wallpaperFromWinIni()
{
    QString buffer;
    (void)GetProfileString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), QString(), buffer, 255);
    const QString path = bufferText(buffer);
    return path.isEmpty() ? QStringLiteral("(なし)") : path;
}

QString noDisplayReason()
{
    const QString name = displayName();
    if (name.isEmpty())
        return QStringLiteral("no X display: $DISPLAY is not set");
    return QStringLiteral("cannot open the X display \"%1\" named by $DISPLAY").arg(name);
}

// Why setting `path` failed: no display, a bitmap that does not load, or else
// the desktop itself. Asked only after the fact, so a good start opens no
// extra X connection.
QString failureReason(const QString& path)
{
    if (!isDisplayReachable())
        return noDisplayReason();
    DibReader reader(path);
    if (!namesNoWallpaper(path) && !reader.isValid())
        return QStringLiteral("cannot load the bitmap \"%1\": %2").arg(path, reader.errorString());
    return QStringLiteral("cannot set the desktop wallpaper on the X display \"%1\"").arg(displayName());
}

int fail(const QString& reason)
{
    std::fprintf(stderr, "kelvo-desktop: %s\n", qPrintable(reason));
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
    const QString path = wallpaperFromWinIni();
    if (SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0) == 0)
        return fail(failureReason(path));
    return 0;
}
