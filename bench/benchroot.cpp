// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchroot.h"

#include "bmpfixtures.h"

#include <QFile>
#include <QRect>

// Xlib's macros (None, Bool) clash with Qt's names: X11 headers last.
#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

namespace bench {

// Times child processes and checks what they leave on the X root window. measureRuns repeats a
// callback, usually runProgram or runForked, and condenses the results into one. bareRootSetter is
// work for such a child: it publishes a pixmap under the root properties from which
// wallpaperPixmap later finds a setter's picture. showsPictureAt then compares a few pixels of
// that pixmap with the expected colours. The DesktopRoot calls need an open display, so isOpen has
// to be checked first.
DesktopRoot::DesktopRoot() : display_(XOpenDisplay(nullptr)) {}

DesktopRoot::~DesktopRoot() = default;

QSize DesktopRoot::size() const
{
    Screen* screen = DefaultScreenOfDisplay(display_.get());
    return {WidthOfScreen(screen), HeightOfScreen(screen)};
}

unsigned long DesktopRoot::wallpaperPixmap() const
{
    // With True the atom is looked up but not created, so None means that no client has named it
    // on this server yet.
    const Atom atom = XInternAtom(display_.get(), "_XROOTPMAP_ID", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (atom == None || XGetWindowProperty(display_.get(), DefaultRootWindow(display_.get()), atom, 0, 1, False,
                                           XA_PIXMAP, &type, &format, &count, &after, &raw) != Success)
        return None;
    const X11Data<unsigned char> data(raw);
    // A property of another type still returns Success but with no items, hence the checks on type
    // and count.
    if (!data || type != XA_PIXMAP || format != 32 || count != 1)
        return None;
    // Xlib hands out 32-bit items as longs, whatever the size of a long, so the id is read as
    // unsigned long.
    return Pixmap(*reinterpret_cast<const unsigned long*>(data.get()));
}

std::optional<quint32> DesktopRoot::pixel(unsigned long pixmap, QPoint point) const
{
    XSync(display_.get(), False);
    const X11OwnedImage image(XGetImage(display_.get(), pixmap, point.x(), point.y(), 1, 1, AllPlanes, ZPixmap));
    if (!image)
        return std::nullopt;
    // The mask drops the bits above the 24 of colour, so the value compares with 0xRRGGBB.
    return quint32(XGetPixel(image.get(), 0, 0) & 0xFFFFFF);
}

namespace {

// The screen's size filled by the server, `upload` pixels of it sent from memory.
void drawBareRoot(Display* d, Screen* screen, Pixmap pixmap, QSize upload)
{
    const X11Gc gc({d, XCreateGC(d, pixmap, 0, nullptr)});
    XSetForeground(d, gc.get().id, 0x008080);
    XFillRectangle(d, pixmap, gc.get().id, 0, 0, unsigned(WidthOfScreen(screen)), unsigned(HeightOfScreen(screen)));
    // No more than the screen is sent: an 8000x6000 upload on a 1280x1024 screen becomes
    // 1280x1024, or 5242880 bytes.
    const int width = std::min(upload.width(), WidthOfScreen(screen));
    const int height = std::min(upload.height(), HeightOfScreen(screen));
    // The image only points at these pixels, so the vector is declared first and outlives it.
    std::vector<char> pixels(size_t(width) * size_t(height) * 4, 0x40);
    const X11Image image(XCreateImage(d, DefaultVisualOfScreen(screen), unsigned(DefaultDepthOfScreen(screen)), ZPixmap,
                                      0, pixels.data(), unsigned(width), unsigned(height), 32, 0));
    XPutImage(d, pixmap, gc.get().id, image.get(), 0, 0, 0, 0, unsigned(width), unsigned(height));
}

}  // namespace

bool bareRootSetter(QSize upload)
{
    const X11Display display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    Screen* screen = DefaultScreenOfDisplay(d);
    const Pixmap pixmap = XCreatePixmap(d, root, unsigned(WidthOfScreen(screen)), unsigned(HeightOfScreen(screen)),
                                        unsigned(DefaultDepthOfScreen(screen)));
    drawBareRoot(d, screen, pixmap, upload);
    const DesktopRoot previous;
    // Read before the properties are replaced below, as the old id could not be found afterwards.
    const Pixmap old = previous.wallpaperPixmap();
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(d, root, XInternAtom(d, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    // Killing the client that made the old pixmap frees what it retained, so repeated runs do not
    // pile up pixmaps in the server.
    if (old != None)
        XKillClient(d, old);
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XClearWindow(d, root);
    // Keeps the pixmap alive once this connection closes; otherwise the properties would name a
    // freed one.
    XSetCloseDownMode(d, RetainPermanent);
    return true;
}

bool showsPictureAt(const DesktopRoot& root, QSize size, QPoint origin, const PictureColour& colourAt, int tolerance)
{
    const unsigned long pixmap = root.wallpaperPixmap();
    const QRect visible = QRect(origin, size) & QRect(QPoint(0, 0), root.size());
    // The samples lie one pixel inside the edges, so a visible part under 3 pixels either way
    // counts as not shown.
    if (pixmap == None || visible.width() < 3 || visible.height() < 3)
        return false;
    // A 1024x768 picture at 200,100 on a 1280x1024 screen is sampled at 201,101, at 711,483 and at
    // 1222,866.
    for (const QPoint at : {visible.topLeft() + QPoint(1, 1), visible.center(), visible.bottomRight() - QPoint(1, 1)}) {
        const std::optional<quint32> shown = root.pixel(pixmap, at);
        // Colours are asked for in the picture's own coordinates: screen point 201,101 is its
        // pixel 1,1.
        const std::optional<quint32> expected = colourAt(at - origin);
        if (!shown || !expected || !nearColour(*shown, *expected, tolerance))
            return false;
    }
    return true;
}

bool showsBitmapAt(const DesktopRoot& root, QSize bitmap, QPoint origin)
{
    return showsPictureAt(root, bitmap, origin, [bitmap](QPoint p) { return write24Pixel(bitmap, p); });
}

ChildEnd runProgram(const QStringList& argv, const QString& log)
{
    // Taken before the start, so the fork and exec count in the time.
    const double start = nowMs();
    return waitForChild(startProgram(argv, log, true), start);
}

ChildEnd runForked(const std::function<bool()>& work)
{
    const double start = nowMs();
    return waitForChild(startCall(work), start);
}

Result measureRuns(const std::function<ChildEnd()>& run, int runs)
{
    // The warm-up's time and peak are dropped, but its failure ends the measurement, as does that
    // of any later run.
    if (!run().ok)
        return {};
    std::vector<double> times;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        const ChildEnd s = run();
        if (!s.ok)
            return {};
        times.push_back(s.ms);
        peakKb = std::max(peakKb, s.peakKb);
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times: the fourth of 7, the upper of the two middle ones for an
    // even count. `runs` must be at least 1.
    return {times[times.size() / 2], times.front(), peakKb, true};
}

bool writeWallpaperWinIni(const QDir& dir, const QString& bitmap, QPoint origin, bool tiled)
{
    QFile ini(dir.filePath(QStringLiteral("WIN.INI")));
    const QByteArray text = "[Desktop]\r\nWallpaper=" + QFile::encodeName(bitmap) +
                            "\r\nTileWallpaper=" + (tiled ? "1" : "0") +
                            "\r\nWallPaperOriginX=" + QByteArray::number(origin.x()) +
                            "\r\nWallPaperOriginY=" + QByteArray::number(origin.y()) + "\r\n";
    // Truncating leaves no tail of a longer earlier file; a short write counts as failure.
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size();
}

}  // namespace bench
