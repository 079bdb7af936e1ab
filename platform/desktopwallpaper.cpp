#include "platform/desktopwallpaper.h"

#include "platform/asciicase.h"
#include "platform/desktopcomposer.h"
#include "platform/dibreader.h"
#include "platform/profile.h"
#include "platform/syscolors.h"
#include "platform/x11rootwallpaper.h"

#include <algorithm>
#include <optional>

namespace {

constexpr qint64 kBandBytes = 512 * 1024;

DesktopBackend* installedBackend = nullptr;

DesktopBackend& desktopBackend()
{
    static X11RootDesktop root;
    return installedBackend ? *installedBackend : root;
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
WallpaperPicture composeDesktop(QSize screen, DibReader* bitmap)
{
    const QPoint profileOrigin(desktopProfileInt("WallPaperOriginX"), desktopProfileInt("WallPaperOriginY"));
    const QPoint origin = bitmap ? wallpaperOrigin(screen, bitmap->size(), profileOrigin) : QPoint();
    return WallpaperPicture(screen, desktopColour(), bitmap, origin, desktopProfileInt("TileWallpaper") != 0);
}

int setDeskWallpaper(const QString& path, unsigned flags)
{
    if (path.isEmpty())
        return 0;
    std::optional<DibReader> bitmap;
    if (!namesNoWallpaper(path)) {
        bitmap.emplace(path);
        if (!bitmap->isValid())
            return 0;
    }
    DesktopBackend& backend = desktopBackend();
    const QSize screen = backend.screenSize();
    if (screen.isEmpty())
        return 0;
    WallpaperPicture picture = composeDesktop(screen, bitmap ? &*bitmap : nullptr);
    if (!backend.show(picture))
        return 0;
    // The desktop is set by now; a failed write leaves WIN.INI as it was, and
    // the call still reports the desktop's change.
    if (flags & SPIF_UPDATEINIFILE)
        (void)WriteProfileString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), path);
    return 1;
}

}  // namespace

int SystemParametersInfo(unsigned action, unsigned param, const QString& path, unsigned flags)
{
    Q_UNUSED(param);
    return action == SPI_SETDESKWALLPAPER ? setDeskWallpaper(path, flags) : 0;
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

bool drawBitmapBands(DesktopPicture& picture, int rows, const std::function<bool(const QImage&, int)>& deliver)
{
    const QRect area = picture.bitmapArea() & QRect(QPoint(0, 0), picture.size());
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
        if (!picture.drawBand(band, top) || !deliver(band, top))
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

bool RecordingDesktop::show(DesktopPicture& picture)
{
    if (failing)
        return false;
    QImage whole(picture.size(), QImage::Format_RGB32);
    whole.fill(picture.colour());
    const int left = (picture.bitmapArea() & whole.rect()).left();
    const bool drawn = drawBitmapBands(picture, bandRows, [&whole, left](const QImage& band, int top) {
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(band.constScanLine(y), band.width() * 4, whole.scanLine(top + y) + qsizetype(left) * 4);
        return true;
    });
    if (!drawn)
        return false;
    shown.append(whole);
    return true;
}
