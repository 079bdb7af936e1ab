// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the wallpaper benchmarks share about the X root: a look at the pixmap
// a setter left there, the least a setter does in plain Xlib (the floor of
// every setter's time), and running a setter as a whole program, from fork to
// its exit.

#include "benchutil.h"

#include "platform/x11/x11display.h"

#include <QDir>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bench {

// Our own connection to the display: the root's size, the pixmap the last
// setter left in _XROOTPMAP_ID and that pixmap's pixels.
class DesktopRoot {
public:
    DesktopRoot();
    ~DesktopRoot();  // in the source, where the display's close is known
    [[nodiscard]] bool isOpen() const { return display_.isValid(); }
    [[nodiscard]] QSize size() const;
    // 0 when no setter left one.
    [[nodiscard]] unsigned long wallpaperPixmap() const;
    // 0xRRGGBB at `point` of `pixmap`, on a 24-bit TrueColor screen.
    [[nodiscard]] std::optional<quint32> pixel(unsigned long pixmap, QPoint point) const;

private:
    X11Display display_;
};

// The least a setter of a new root pixmap does, in plain Xlib with nothing to
// decode: a pixmap of the root's size filled by the server, `upload` pixels
// of it sent from memory, the two properties set, the last setter's pixmap
// released, the root cleared. Run in a forked child, it shows what every
// setter pays on this display besides its own work.
[[nodiscard]] bool bareRootSetter(QSize upload);

// The colour (0xRRGGBB) a picture has at a point of it; nothing when that
// cannot be told.
using PictureColour = std::function<std::optional<quint32>(QPoint)>;
// Whether the root pixmap shows a picture of `size` whose colours are
// `colourAt` (within `tolerance` in each channel) with its top-left corner at
// `origin`: three points of the part on screen, near its corners and its
// middle.
[[nodiscard]] bool showsPictureAt(const DesktopRoot& root, QSize size, QPoint origin, const PictureColour& colourAt,
                                  int tolerance = 2);
// The same for a write24 picture of `bitmap` (in any lossless format).
[[nodiscard]] bool showsBitmapAt(const DesktopRoot& root, QSize bitmap, QPoint origin);

// One run of the program `argv`, its output appended to `log`.
[[nodiscard]] ChildEnd runProgram(const QStringList& argv, const QString& log);
// One run of `work` in a forked child, timed like a program.
[[nodiscard]] ChildEnd runForked(const std::function<bool()>& work);
// Median and minimum time over `runs` runs after one warm-up; the peak is the
// largest of all runs. Not ok as soon as one run fails.
[[nodiscard]] Result measureRuns(const std::function<ChildEnd()>& run, int runs);

// The WIN.INI in `dir` that has kelvo-desktop set `bitmap` at `origin`
// (0 on an axis: centred), tiled or once.
[[nodiscard]] bool writeWallpaperWinIni(const QDir& dir, const QString& bitmap, QPoint origin, bool tiled);

}  // namespace bench
