// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop that paints its own background from a picture file and takes no
// pixel offset: Kelvo composes each monitor's part of the desktop (or one
// picture spanning them) at its physical size, writes it as PNG under a new
// name, has the desktop show it 1:1, and keeps only the pictures the desktop
// now shows. Each desktop says how it takes the files and reads its setting
// back.

#include "platform/desktop/desktopbackend.h"
#include "platform/desktop/x11desktopwindow.h"
#include "platform/filesystem.h"

#include <QList>

#include <functional>

// One picture file and the part of the screen it shows.
struct PictureFile {
    QString path;
    Monitor monitor;  // for a spanning picture: the bounding box, unnamed
};

class PictureFileDesktop : public DesktopBackend {
public:
    // The bounding box of the desktop's monitors.
    [[nodiscard]] Result<QSize> screen() override;
    [[nodiscard]] Result<> show(DesktopPicture& picture) final;

protected:
    enum class Layout {
        PerMonitor,  // a picture for each monitor
        Spanning,    // one picture for the bounding box of all of them
        Primary,     // one picture, of the primary monitor, shown on every one
    };
    PictureFileDesktop(QString name, Layout layout);

    // The desktop's monitors in the picture's pixels: the X display's by default.
    [[nodiscard]] virtual Result<> readMonitors(QList<Monitor>& monitors);
    // Sets the desktop to `files` on `colour` and reads the setting back;
    // done only when the desktop holds them. On failure the desktop should be
    // left as it was where the desktop allows it.
    [[nodiscard]] virtual Result<> set(const QList<PictureFile>& files, QRgb colour,
                                       const QList<Monitor>& monitors) = 0;

    // Tells the read-back observer, if any, that the desktop has been given
    // the pictures and its setting is about to be read back.
    void aboutToReadBack() const;
    // Said before the desktop's setting is first changed: from now on a
    // failure may leave the desktop naming the new pictures, and they stay,
    // since a desktop whose picture is gone shows none at all...
    void handingOver() { handedOver_ = true; }
    // ...unless the desktop's setting is known to name them no more.
    void putBack() { putBack_ = true; }

    // "<desktop>: what", the form every reason of this desktop takes.
    [[nodiscard]] QString failure(const QString& what) const;
    [[nodiscard]] const QString& name() const { return name_; }

private:
    [[nodiscard]] QList<Monitor> regions(const QList<Monitor>& monitors) const;
    // Makes the store and takes its lock, which one apply at a time holds.
    [[nodiscard]] Result<DirectoryLock> lockStore() const;
    // Writes the pictures into the store, whose lock the caller holds.
    [[nodiscard]] Result<> writeFiles(DesktopPicture& picture, const QList<Monitor>& regions,
                                      QList<PictureFile>& files);

    QString name_;
    Layout layout_;
    bool handedOver_ = false;
    bool putBack_ = false;
};

// Told when a desktop has been given the pictures and before its setting is
// read back, so that a test can end the desktop right there.
class DesktopReadBackObserver {
public:
    virtual ~DesktopReadBackObserver() = default;
    virtual void beforeReadBack(const QString& desktop) = 0;
};

// Installs `observer` (nullptr removes it).
void setDesktopReadBackObserver(DesktopReadBackObserver* observer);

// Stored blocks: three times faster to write than deflate's fastest level at
// 3840x2160, and as fast for a desktop to read; the price is the file's size
// (24 MB for that screen).
constexpr int kPictureDeflateLevel = 0;

// Hands every row of the part `region` of `picture` (in the picture's
// pixels), top to bottom, to `deliver`; false as soon as one is refused or
// the bitmap cannot be drawn.
[[nodiscard]] bool forEachPictureRow(DesktopPicture& picture, QRect region,
                                     const std::function<bool(const QRgb* row)>& deliver);

// Writes the part `region` of `picture` to a new PNG file at `path`, row by row.
[[nodiscard]] bool writePicturePng(DesktopPicture& picture, QRect region, const QString& path,
                                   int deflateLevel = kPictureDeflateLevel);

// "#rrggbb" for `colour`, the form desktops take colours in.
[[nodiscard]] QString htmlColour(QRgb colour);
