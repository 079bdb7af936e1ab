// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/desktopwallpaper.h"

#include "platform/asciicase.h"
#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktopcomposer.h"
#include "platform/image/openimage.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"
#include "platform/syscolors.h"

#include <algorithm>
#include <optional>

namespace {

DesktopBackend* installedBackend = nullptr;

// The session's desktop is looked for at each call: a desktop may start, end
// or change while Kelvo runs.
std::unique_ptr<DesktopBackend> sessionDesktop()
{
    return installedBackend ? nullptr : chooseDesktopBackend();
}

QRgb desktopColour()
{
    const COLORREF c = GetSysColor(COLOR_BACKGROUND);
    return qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

int desktopProfileInt(const char* key)
{
    return GetProfileInt(QStringLiteral("Desktop"), QLatin1String(key), 0);
}

// The picture for `bitmap` (null: no wallpaper) as WIN.INI places it now.
// Any non-zero TileWallpaper tiles, as a non-zero flag reads everywhere else.
WallpaperPicture composeDesktop(QSize screen, ImageSource* bitmap)
{
    const QPoint profileOrigin(desktopProfileInt("WallPaperOriginX"), desktopProfileInt("WallPaperOriginY"));
    const QPoint origin = bitmap ? wallpaperOrigin(screen, bitmap->size(), profileOrigin) : QPoint();
    return WallpaperPicture(screen, desktopColour(), bitmap, origin, desktopProfileInt("TileWallpaper") != 0);
}

// A desktop that could not draw the picture because the bitmap would not
// decode says only that; the bitmap says why.
QString notShownReason(const QString& backendReason, const QString& path, const ImageSource* bitmap)
{
    const QString decodeError = bitmap ? bitmap->errorString() : QString();
    if (decodeError.isEmpty())
        return backendReason;
    return QStringLiteral("cannot decode the bitmap \"%1\": %2").arg(path, decodeError);
}

}  // namespace

Result<> setDesktopWallpaper(const QString& path, unsigned flags)
{
    if (path.isEmpty())
        return Unexpected(QStringLiteral("no bitmap named"));
    OpenedImage bitmap;
    if (!namesNoWallpaper(path)) {
        bitmap = openImageSource(path);
        if (!bitmap)
            return Unexpected(QStringLiteral("cannot load the bitmap \"%1\": %2").arg(path, bitmap.error()));
    }
    const std::unique_ptr<DesktopBackend> chosen = sessionDesktop();
    DesktopBackend& backend = chosen ? *chosen : *installedBackend;
    const Result<QSize> screen = backend.screen();
    if (!screen)
        return Unexpected(screen.error());
    if (screen->isEmpty())
        return Unexpected(QStringLiteral("the desktop has no size"));
    WallpaperPicture picture = composeDesktop(*screen, bitmap->get());
    if (Result<> shown = backend.show(picture); !shown)
        return Unexpected(notShownReason(shown.error(), path, bitmap->get()));
    // The desktop is set by now; a failed write leaves WIN.INI as it was, and
    // the call still reports the desktop's change.
    if (flags & SPIF_UPDATEINIFILE)
        (void)WriteProfileString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), path);
    return {};
}

int SystemParametersInfo(unsigned action, unsigned param, const QString& path, unsigned flags)
{
    Q_UNUSED(param);
    if (action != SPI_SETDESKWALLPAPER) {
        SetLastErrorText(QStringLiteral("action %1 is not one Kelvo carries out").arg(action));
        return 0;
    }
    const Result<> set = setDesktopWallpaper(path, flags);
    SetLastErrorText(set ? QString() : set.error());
    return set ? 1 : 0;
}

bool namesNoWallpaper(const QString& path)
{
    return path == QStringLiteral("(なし)") || asciiEqualIgnoringCase(path, QStringLiteral("(None)"));
}

void setDesktopBackend(DesktopBackend* backend)
{
    installedBackend = backend;
}

DesktopBackend* installedDesktopBackend()
{
    return installedBackend;
}
