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

constexpr qint64 kBandBytes = 2 * 1024 * 1024;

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
    const qint64 rowBytes = std::max<qint64>(1, qint64(size().width()) * 4);
    return int(std::clamp<qint64>(kBandBytes / rowBytes, 1, std::max(1, size().height())));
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
    const QSize size = picture.size();
    QImage whole(size, QImage::Format_RGB32);
    const int step = bandRows > 0 ? bandRows : picture.bandRows();
    for (int top = 0; top < size.height(); top += step) {
        const int rows = std::min(step, size.height() - top);
        const QImage band = picture.band(top, rows);
        if (band.isNull() || band.size() != QSize(size.width(), rows) || band.format() != QImage::Format_RGB32)
            return false;
        for (int y = 0; y < rows; ++y)
            std::copy_n(band.constScanLine(y), band.bytesPerLine(), whole.scanLine(top + y));
    }
    shown.append(whole);
    return true;
}
