// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/picturefiledesktop.h"

#include "platform/desktop/pngwriter.h"
#include "platform/desktop/wallpaperstore.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

// Puts a composed picture on a desktop as PNG files. show() reads the monitors, checks that the
// picture still fits them, locks the store, writes one file for each region of the layout and has
// the subclass's set() apply them; older files go only after that succeeded. Pixels pass row by
// row from the bitmap's bands to the PNG writer. The observer below is one pointer shared by all
// desktops.
DesktopReadBackObserver* readBackObserver = nullptr;

QRect boundingBox(const QList<Monitor>& monitors)
{
    QRect box;
    for (const Monitor& monitor : monitors)
        box |= monitor.geometry;
    // The screen starts at the origin, whatever lies there.
    return QRect(QPoint(0, 0), box.bottomRight());
}

void removeFiles(const QList<PictureFile>& files)
{
    for (const PictureFile& file : files)
        QFile::remove(file.path);
}

}  // namespace

PictureFileDesktop::PictureFileDesktop(QString name, Layout layout) : name_(std::move(name)), layout_(layout) {}

void setDesktopReadBackObserver(DesktopReadBackObserver* observer)
{
    // The pointer is not owned: the observer must stay alive until it is replaced or removed.
    readBackObserver = observer;
}

void PictureFileDesktop::aboutToReadBack() const
{
    if (readBackObserver)
        readBackObserver->beforeReadBack(name_);
}

QString PictureFileDesktop::failure(const QString& what) const
{
    // Both arguments go in at once, so a "%1" inside `what`, perhaps from a file's path, stays as
    // it is.
    return QStringLiteral("%1: %2").arg(name_, what);
}

Result<> PictureFileDesktop::readMonitors(QList<Monitor>& monitors)
{
    monitors = x11Monitors();
    if (monitors.isEmpty())
        return Unexpected(failure(x11NoDisplayReason()));
    return {};
}

Result<QSize> PictureFileDesktop::screen()
{
    QList<Monitor> monitors;
    if (Result<> read = readMonitors(monitors); !read)
        return Unexpected(read.error());
    return boundingBox(monitors).size();
}

QList<Monitor> PictureFileDesktop::regions(const QList<Monitor>& monitors) const
{
    switch (layout_) {
    case Layout::PerMonitor:
        return monitors;
    case Layout::Spanning:
        // A lone monitor keeps its name and pixel ratio instead of becoming an unnamed box.
        return monitors.size() == 1 ? monitors : QList<Monitor>{{{}, boundingBox(monitors), true}};
    case Layout::Primary:
        // first() needs a non-empty list, so readMonitors() has to fail when it finds no monitor.
        return {monitors.first()};
    }
    return monitors;
}

Result<DirectoryLock> PictureFileDesktop::lockStore() const
{
    if (Result<> prepared = WallpaperStore(name_).prepare(); !prepared)
        return Unexpected(failure(prepared.error()));
    DirectoryLock lock(WallpaperStore::directory());
    if (!lock.isLocked())
        return Unexpected(failure(lock.reason()));
    return lock;
}

Result<> PictureFileDesktop::writeFiles(DesktopPicture& picture, const QList<Monitor>& regions,
                                        QList<PictureFile>& files)
{
    WallpaperStore store(name_);
    for (int i = 0; i < regions.size(); ++i) {
        const PictureFile file{store.newPath(i, regions[i].pixelRatio), regions[i]};
        if (!writePicturePng(picture, regions[i].geometry, file.path)) {
            // The failed file is not in `files` yet, so it is removed separately from the finished
            // ones.
            QFile::remove(file.path);
            removeFiles(files);
            return Unexpected(failure(QStringLiteral("cannot write the picture \"%1\"").arg(file.path)));
        }
        files.append(file);
    }
    return {};
}

Result<> PictureFileDesktop::show(DesktopPicture& picture)
{
    QList<Monitor> monitors;
    if (Result<> read = readMonitors(monitors); !read)
        return read;
    if (boundingBox(monitors).size() != picture.size())
        return Unexpected(failure(QStringLiteral("the screen changed size")));
    // Held from writing the new pictures until the old ones are gone, so that
    // of two applies at once the one that ends last wins, and the store
    // always holds what the desktop names.
    const Result<DirectoryLock> lock = lockStore();
    if (!lock)
        return Unexpected(lock.error());
    QList<PictureFile> files;
    if (Result<> written = writeFiles(picture, regions(monitors), files); !written)
        return written;
    // Cleared for each apply, since set() only ever raises them.
    handedOver_ = putBack_ = false;
    Result<> set = this->set(files, picture.colour(), monitors);
    if (!set) {
        // The new files stay only if the desktop was handed them and is not known to have its old
        // setting back.
        if (!handedOver_ || putBack_)
            removeFiles(files);
        // Leaving here skips the clean-up below, so the pictures of the earlier setting survive a
        // failed apply.
        return set;
    }
    QStringList kept;
    for (const PictureFile& file : files)
        kept.append(file.path);
    WallpaperStore(name_).removeAllBut(kept);
    return set;
}

bool forEachPictureRow(DesktopPicture& picture, QRect region, const std::function<bool(const QRgb*)>& deliver)
{
    std::vector<QRgb> row(size_t(region.width()), picture.colour());
    const std::vector<QRgb> plain = row;
    // It only moves forward, so the bands have to come top to bottom.
    int next = region.top();  // the next screen row to deliver
    const auto plainUpTo = [&](int end) {
        for (; next < end; ++next)
            if (!deliver(plain.data()))
                return false;
        return true;
    };
    const bool drawn = drawBitmapBands(picture, region, 0, [&](const QImage& band, QPoint at) {
        if (!plainUpTo(at.y()))
            return false;
        for (int y = 0; y < band.height(); ++y, ++next) {
            const auto* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
            // Only the band's columns are overwritten; those beside it keep the plain colour. With
            // the region's left at 1920 and a band at x 2000, copying starts at index 80.
            std::copy_n(pixels, band.width(), row.begin() + (at.x() - region.left()));
            if (!deliver(row.data()))
                return false;
        }
        return true;
    });
    // QRect's bottom() is the last row inside, so a region of 1080 rows from 0 ends at 1079 and
    // the fill stops before 1080.
    return drawn && plainUpTo(region.bottom() + 1);
}

bool writePicturePng(DesktopPicture& picture, QRect region, const QString& path, int deflateLevel)
{
    PngWriter png(deflateLevel);
    // The chain stops at the first failure and may leave a partial file, which the caller removes.
    return png.open(path, region.size()) &&
           forEachPictureRow(picture, region, [&png](const QRgb* row) { return png.writeRow(row); }) && png.finish();
}

QString htmlColour(QRgb colour)
{
    // The mask drops alpha and the padding keeps leading zeros: 0xFF00FF7F becomes "#00ff7f".
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}
