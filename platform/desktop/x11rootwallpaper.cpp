// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/x11rootwallpaper.h"

#include "platform/desktop/desktopkinds.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

// Xlib's macros (Bool, Status, None) clash with Qt's names: X11 headers last.
#include "platform/x11/qtx11.h"
#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

const char* const kRootPixmapProperties[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};

struct Root {
    Window window = None;
    QSize size;
    int depth = 0;
    Visual* visual = nullptr;
};

std::optional<Root> rootOf(Display* display)
{
    const Window window = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    return Root{window, QSize(attributes.width, attributes.height), attributes.depth, attributes.visual};
}

// The range of resource ids that one client's connection hands out.
struct ClientIds {
    quint32 base = 0;
    quint32 mask = 0;
    [[nodiscard]] bool owns(XID id) const { return (id & ~XID(mask)) == base; }
};

ClientIds clientIdsOf(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return {setup->resource_id_base, setup->resource_id_mask};
}

// Qt's connection, when the process has one on X.
std::optional<ClientIds> qtClientIds()
{
    const auto* x11 = qtX11();
    if (!x11 || !x11->connection())
        return std::nullopt;
    return clientIdsOf(x11->connection());
}

// The pixmap a root property names, when it is one pixmap id.
std::optional<Pixmap> pixmapProperty(Display* display, Window root, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(display, root, atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &bytes) != Success)
        return std::nullopt;
    const X11Data<unsigned char> data(bytes);
    if (type != XA_PIXMAP || format != 32 || count != 1 || remaining != 0)
        return std::nullopt;
    unsigned long id = 0;  // format 32 comes as longs
    std::memcpy(&id, data.get(), sizeof id);
    return Pixmap(id);
}

// A live pixmap of the root's depth; a window, or an id that no longer
// exists, is not one.
bool isRootPixmap(Display* display, XID id, const Root& root, X11ErrorTrap& trap)
{
    Window rootOfId = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const bool drawable = XGetGeometry(display, id, &rootOfId, &x, &y, &width, &height, &border, &depth) != 0;
    if (trap.failed() || !drawable || rootOfId != root.window || int(depth) != root.depth)
        return false;
    // A pixmap id is refused as a window: that error is the answer sought.
    XWindowAttributes attributes;
    const bool window = XGetWindowAttributes(display, id, &attributes) != 0;
    (void)trap.failed();
    return !window;
}

// What Kelvo records of the pixmap it leaves on the root, so that the next
// run can tell its own from another program's: the pixmap, and the resource
// base and mask of the private connection that keeps it.
struct OwnPixmap {
    Pixmap pixmap = None;
    ClientIds ids;
};

constexpr char kOwnPixmapProperty[] = "_KELVO_ROOT_PIXMAP";

std::optional<OwnPixmap> recordedPixmap(Display* display, Window root)
{
    const Atom atom = XInternAtom(display, kOwnPixmapProperty, True);
    if (atom == None)
        return std::nullopt;
    const std::vector<unsigned long> values = x11LongProperty(display, root, kOwnPixmapProperty, XA_CARDINAL);
    if (values.size() != 3)
        return std::nullopt;
    return OwnPixmap{Pixmap(values[0]), {quint32(values[1]), quint32(values[2])}};
}

void recordPixmap(Display* display, Window root, const OwnPixmap& own)
{
    const unsigned long values[3] = {own.pixmap, own.ids.base, own.ids.mask};
    XChangeProperty(display, root, XInternAtom(display, kOwnPixmapProperty, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), 3);
}

// Whether a root property still names `pixmap`: no setter that kills the
// named pixmap's client has replaced it since.
bool isNamed(Display* display, const Root& root, Pixmap pixmap)
{
    return std::any_of(std::begin(kRootPixmapProperties), std::end(kRootPixmapProperties),
                       [&](const char* name) { return pixmapProperty(display, root.window, name) == pixmap; });
}

// The pixmap an earlier run of Kelvo left, when it is still there to release:
// recorded on the root, still named, one of the recorded client's ids, not
// this connection's or Qt's, and a pixmap of the root's depth. A pixmap
// another program left is never one: X-Resource cannot tell a client that
// exited from one that forked after connecting and still talks to the server.
std::optional<Pixmap> releasablePixmap(Display* display, const Root& root, X11ErrorTrap& trap)
{
    const auto own = recordedPixmap(display, root.window);
    if (!own || !own->ids.owns(own->pixmap) || !isNamed(display, root, own->pixmap))
        return std::nullopt;
    if (clientIdsOf(XGetXCBConnection(display)).owns(own->pixmap))
        return std::nullopt;
    if (const auto qt = qtClientIds(); qt && qt->owns(own->pixmap))
        return std::nullopt;
    if (!isRootPixmap(display, own->pixmap, root, trap))
        return std::nullopt;
    return own->pixmap;
}

// The server is held while the root changes hands, so that two setters at
// once never both release the same client.
class ServerGrab {
public:
    explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
    ~ServerGrab()
    {
        XUngrabServer(display_);
        XFlush(display_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* display_;
};

// One channel of a TrueColor visual: an 8-bit value scaled to the mask's
// width (the top bits kept, or repeated to fill a wider channel).
unsigned long channelBits(int value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long v = unsigned(value);
    const unsigned long scaled = bits <= 8 ? v >> (8 - bits) : (v << (bits - 8)) | (v >> (16 - std::min(bits, 16)));
    return (scaled << shift) & mask;
}

unsigned long trueColorPixel(QRgb rgb, unsigned long red, unsigned long green, unsigned long blue)
{
    return channelBits(qRed(rgb), red) | channelBits(qGreen(rgb), green) | channelBits(qBlue(rgb), blue);
}

// Whether the server takes RGB32 rows as they are: 32-bit pixels in the
// host's byte order with 8-bit channels where QImage keeps them.
bool takesRgb32(const XImage& image)
{
    const int hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst;
    return image.bits_per_pixel == 32 && image.byte_order == hostOrder && image.red_mask == 0xFF0000 &&
           image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
}

void convertBand(const QImage& band, XImage& image)
{
    for (int y = 0; y < band.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        for (int x = 0; x < band.width(); ++x)
            XPutPixel(&image, x, y, trueColorPixel(line[x], image.red_mask, image.green_mask, image.blue_mask));
    }
}

// An image of `band` in the root visual's pixel format: the band's own
// pixels where the format matches, else converted into `buffer`.
X11Image bandImage(Display* display, const Root& root, const QImage& band, std::vector<char>& buffer)
{
    X11Image image(XCreateImage(display, root.visual, unsigned(root.depth), ZPixmap, 0, nullptr, unsigned(band.width()),
                                unsigned(band.height()), 32, 0));
    if (!image)
        return {};
    if (takesRgb32(*image) && image->bytes_per_line == band.bytesPerLine()) {
        // XPutImage only reads the pixels.
        image->data = const_cast<char*>(reinterpret_cast<const char*>(band.constBits()));
        return image;
    }
    buffer.resize(size_t(image->bytes_per_line) * size_t(band.height()));
    image->data = buffer.data();
    convertBand(band, *image);
    return image;
}

// The desktop colour is filled in by the server; only the bitmap's area is
// sent, band by band, and XPutImage splits each band into requests the
// server accepts.
bool drawPicture(Display* display, const Root& root, Pixmap pixmap, GC gc, DesktopPicture& picture)
{
    XSetForeground(
        display, gc,
        trueColorPixel(picture.colour(), root.visual->red_mask, root.visual->green_mask, root.visual->blue_mask));
    XFillRectangle(display, pixmap, gc, 0, 0, unsigned(root.size.width()), unsigned(root.size.height()));
    std::vector<char> buffer;
    return drawBitmapBands(picture, QRect(QPoint(0, 0), root.size), 0, [&](const QImage& band, QPoint at) {
        const X11Image image = bandImage(display, root, band, buffer);
        if (!image)
            return false;
        XPutImage(display, pixmap, gc, image.get(), 0, 0, at.x(), at.y(), unsigned(band.width()),
                  unsigned(band.height()));
        return true;
    });
}

QString failure(const QString& what)
{
    return QStringLiteral("X11 root window of \"%1\": %2").arg(QString::fromLocal8Bit(XDisplayName(nullptr)), what);
}

QString noDisplay()
{
    const QString name = QString::fromLocal8Bit(XDisplayName(nullptr));
    return name.isEmpty() ? QStringLiteral("X11 root window: no X display ($DISPLAY is not set)")
                          : QStringLiteral("X11 root window: cannot open the X display \"%1\"").arg(name);
}

void setRootPixmap(Display* display, Window root, Pixmap pixmap)
{
    for (const char* name : kRootPixmapProperties)
        XChangeProperty(display, root, XInternAtom(display, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
}

// Why the root as it is now cannot show a picture of `size`; empty when it can.
QString unfitRoot(const std::optional<Root>& root, QSize size)
{
    if (!root || root->size != size)
        return failure(QStringLiteral("the root window changed size"));
    if (root->visual->c_class != TrueColor)
        return failure(QStringLiteral("the root window's visual is not TrueColor"));
    return {};
}

// Draws the whole picture into the new pixmap before the root sees it.
Result<> paintPixmap(Display* display, const Root& root, Pixmap pixmap, DesktopPicture& picture, X11ErrorTrap& trap)
{
    const X11Gc gc({display, XCreateGC(display, pixmap, 0, nullptr)});
    if (!gc || !drawPicture(display, root, pixmap, gc.get().id, picture) || trap.failed())
        return Unexpected(failure(QStringLiteral("the picture could not be drawn")));
    return {};
}

// Makes `pixmap` the root's background for good, records it as Kelvo's, and
// releases the one an earlier run of Kelvo left.
Result<> installPixmap(Display* display, const Root& root, X11Pixmap& pixmap, X11ErrorTrap& trap)
{
    const ServerGrab grab(display);
    const auto previous = releasablePixmap(display, root, trap);
    setRootPixmap(display, root.window, pixmap.get().id);
    recordPixmap(display, root.window, {pixmap.get().id, clientIdsOf(XGetXCBConnection(display))});
    if (trap.failed())
        return Unexpected(failure(QStringLiteral("the X server refused the root's background")));
    if (previous)
        XKillClient(display, *previous);
    // The previous owner may have gone meanwhile; that changes nothing here.
    (void)trap.failed();
    XSetCloseDownMode(display, RetainPermanent);
    // From now on the pixmap lives on without us.
    (void)pixmap.release();
    return {};
}

}  // namespace

// Both here, where the display's close is known.
X11RootDesktop::X11RootDesktop() = default;
X11RootDesktop::~X11RootDesktop() = default;

// The connection is opened here and kept for the show() that follows, which
// closes it.
Result<QSize> X11RootDesktop::screen()
{
    if (!display_)
        display_.reset(XOpenDisplay(nullptr));
    if (!display_)
        return Unexpected(noDisplay());
    const auto root = rootOf(display_.get());
    if (!root)
        return Unexpected(failure(QStringLiteral("cannot measure the root window")));
    return root->size;
}

Result<> X11RootDesktop::show(DesktopPicture& picture)
{
    X11Display display = std::move(display_);
    if (!display)
        display.reset(XOpenDisplay(nullptr));
    if (!display)
        return Unexpected(noDisplay());
    Display* d = display.get();
    const auto root = rootOf(d);
    if (const QString why = unfitRoot(root, picture.size()); !why.isEmpty())
        return Unexpected(why);

    X11ErrorTrap trap(d);
    X11Pixmap pixmap({d, XCreatePixmap(d, root->window, unsigned(root->size.width()), unsigned(root->size.height()),
                                       unsigned(root->depth))});
    if (trap.failed())
        return Unexpected(failure(QStringLiteral("the X server refused a pixmap of the root's size")));
    if (Result<> painted = paintPixmap(d, *root, pixmap.get().id, picture, trap); !painted)
        return painted;
    return installPixmap(d, *root, pixmap, trap);
}

DesktopKind x11RootDesktopKind()
{
    return {QStringLiteral("x11-root"),
            {},
            {},
            [] { return QString(); },
            [] { return std::make_unique<X11RootDesktop>(); }};
}
