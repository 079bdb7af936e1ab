// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/desktopwallpaper.h"

#include "platform/asciicase.h"
#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktopcomposer.h"
#include "platform/image/imagesource.h"
#include "platform/profile/profile.h"
#include "platform/syscolors.h"

#include <algorithm>
#include <optional>

namespace {

constexpr qint64 kBandBytes = 512 * 1024;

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

}  // namespace

DesktopResult setDesktopWallpaper(const QString& path, unsigned flags)
{
    if (path.isEmpty())
        return DesktopResult::failure(QStringLiteral("no bitmap named"));
    OpenedImage bitmap;
    if (!namesNoWallpaper(path)) {
        bitmap = openImageSource(path);
        if (!bitmap.source)
            return DesktopResult::failure(QStringLiteral("cannot load the bitmap \"%1\": %2").arg(path, bitmap.reason));
    }
    const std::unique_ptr<DesktopBackend> chosen = sessionDesktop();
    DesktopBackend& backend = chosen ? *chosen : *installedBackend;
    const DesktopScreen screen = backend.screen();
    if (screen.size.isEmpty())
        return DesktopResult::failure(screen.reason);
    WallpaperPicture picture = composeDesktop(screen.size, bitmap.source.get());
    if (DesktopResult shown = backend.show(picture); !shown.done)
        return shown;
    // The desktop is set by now; a failed write leaves WIN.INI as it was, and
    // the call still reports the desktop's change.
    if (flags & SPIF_UPDATEINIFILE)
        (void)WriteProfileString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), path);
    return DesktopResult::success();
}

int SystemParametersInfo(unsigned action, unsigned param, const QString& path, unsigned flags)
{
    Q_UNUSED(param);
    return action == SPI_SETDESKWALLPAPER && setDesktopWallpaper(path, flags).done ? 1 : 0;
}

bool namesNoWallpaper(const QString& path)
{
    return path == QStringLiteral("(なし)") || asciiEqualIgnoringCase(path, QStringLiteral("(None)"));
}

int DesktopPicture::bandRows() const
{
    const qint64 rowBytes = std::max<qint64>(1, qint64(bitmapArea().width()) * 4);
    return int(std::clamp<qint64>(kBandBytes / rowBytes, 1, std::max(1, size().height())));
}

bool drawBitmapBands(DesktopPicture& picture, QRect region, int rows,
                     const std::function<bool(const QImage&, QPoint)>& deliver)
{
    const QRect area = picture.bitmapArea() & QRect(QPoint(0, 0), picture.size()) & region;
    if (area.isEmpty())
        return true;
    const int step = std::clamp(rows > 0 ? rows : picture.bandRows(), 1, area.height());
    QImage buffer(area.width(), step, QImage::Format_RGB32);
    if (buffer.isNull())
        return false;
    for (int top = area.top(); top <= area.bottom(); top += step) {
        // A view of the buffer, so that drawing into it never copies it.
        QImage band(buffer.bits(), area.width(), std::min(step, area.bottom() + 1 - top), buffer.bytesPerLine(),
                    QImage::Format_RGB32);
        const QPoint at(area.left(), top);
        if (!picture.drawBand(band, at) || !deliver(band, at))
            return false;
    }
    return true;
}

void setDesktopBackend(DesktopBackend* backend)
{
    installedBackend = backend;
}

RecordingDesktop::RecordingDesktop(QSize screen) : screen_(screen)
{
    setDesktopBackend(this);
}

RecordingDesktop::~RecordingDesktop()
{
    if (installedBackend == this)
        setDesktopBackend(nullptr);
}

DesktopResult RecordingDesktop::show(DesktopPicture& picture)
{
    if (failing)
        return DesktopResult::failure(QStringLiteral("recording desktop: refused"));
    QImage whole(picture.size(), QImage::Format_RGB32);
    whole.fill(picture.colour());
    const bool drawn = drawBitmapBands(picture, whole.rect(), bandRows, [&whole](const QImage& band, QPoint at) {
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(band.constScanLine(y), band.width() * 4, whole.scanLine(at.y() + y) + qsizetype(at.x()) * 4);
        return true;
    });
    if (!drawn)
        return DesktopResult::failure(QStringLiteral("recording desktop: the bitmap cannot be decoded"));
    shown.append(whole);
    return DesktopResult::success();
}
