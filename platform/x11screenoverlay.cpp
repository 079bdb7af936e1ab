#include "platform/x11screenoverlay.h"

#include <QCoreApplication>
#include <QGuiApplication>

// Xlib's macros (Bool, Status, None) clash with Qt's names: X11 headers last.
#include "platform/x11handles.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <array>
#include <vector>

struct X11ScreenOverlay::State {
    X11Display display;
    Window root = 0;
    QRect screen;
    Window window = 0;
    QRect covered;
    X11Gc gc;
    std::vector<std::pair<COLORREF, unsigned long>> pixels;  // colours allocated so far

    void cover(const QRect& area);
    void createWindow(const QRect& area);
    unsigned long pixelOf(COLORREF colour);
    void fill(const QRect& area);
};

namespace {

// The display Qt is on, when it is on X.
QByteArray qtDisplayName()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return {};
    return XDisplayString(x11->display());
}

unsigned short channel(COLORREF colour, int shift)
{
    return static_cast<unsigned short>(((colour >> shift) & 0xFF) * 0x101);
}

}  // namespace

std::unique_ptr<X11ScreenOverlay> X11ScreenOverlay::open()
{
    const QByteArray name = qtDisplayName();
    if (name.isEmpty())
        return nullptr;
    X11Display display(XOpenDisplay(name.constData()));
    if (!display)
        return nullptr;
    auto state = std::make_unique<State>();
    state->root = DefaultRootWindow(display.get());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), state->root, &attributes))
        return nullptr;
    state->screen = QRect(0, 0, attributes.width, attributes.height);
    state->gc = X11Gc(XCreateGC(display.get(), state->root, 0, nullptr), X11GcFreer{display.get()});
    state->display = std::move(display);
    return std::unique_ptr<X11ScreenOverlay>(new X11ScreenOverlay(std::move(state)));
}

X11ScreenOverlay::X11ScreenOverlay(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11ScreenOverlay::~X11ScreenOverlay()
{
    state_->gc.reset();
    if (state_->window)
        XDestroyWindow(state_->display.get(), state_->window);
    XSync(state_->display.get(), False);
}

QRect X11ScreenOverlay::covered() const
{
    return state_->covered;
}

// Only the screen's own pixels are drawn on, so every coordinate sent fits
// the protocol's 16 bits however far off screen a rectangle reaches.
void X11ScreenOverlay::drawRectangle(const QRect& area, COLORREF fill, COLORREF outline)
{
    const QRect visible = area.intersected(state_->screen);
    if (visible.isEmpty())
        return;
    X11ErrorTrap trap(state_->display.get());
    state_->cover(visible);
    XSetForeground(state_->display.get(), state_->gc.get(), state_->pixelOf(fill));
    state_->fill(visible);
    XSetForeground(state_->display.get(), state_->gc.get(), state_->pixelOf(outline));
    const std::array<QRect, 4> edges{
        QRect(area.left(), area.top(), area.width(), 1), QRect(area.left(), area.bottom(), area.width(), 1),
        QRect(area.left(), area.top(), 1, area.height()), QRect(area.right(), area.top(), 1, area.height())};
    for (const QRect& edge : edges)
        state_->fill(edge.intersected(visible));
    // Waits until the server has drawn it all; a failed request draws nothing more.
    (void)trap.failed();
}

void X11ScreenOverlay::State::fill(const QRect& area)
{
    if (area.isEmpty())
        return;
    XFillRectangle(display.get(), window, gc.get(), area.x() - covered.x(), area.y() - covered.y(),
                   unsigned(area.width()), unsigned(area.height()));
}

// The window grows to take in `area`. Its contents keep their place on the
// screen as it grows, and it has no background: until drawn on, it shows the
// screen under it.
void X11ScreenOverlay::State::cover(const QRect& area)
{
    if (!window) {
        createWindow(area);
        return;
    }
    const QRect grown = covered.united(area);
    if (grown == covered)
        return;
    covered = grown;
    XMoveResizeWindow(display.get(), window, covered.x(), covered.y(), unsigned(covered.width()),
                      unsigned(covered.height()));
}

void X11ScreenOverlay::State::createWindow(const QRect& area)
{
    covered = area;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.bit_gravity = StaticGravity;
    window = XCreateWindow(display.get(), root, area.x(), area.y(), unsigned(area.width()), unsigned(area.height()), 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixmap | CWBitGravity, &attributes);
    // An empty input shape: the pointer acts on whatever lies beneath.
    int eventBase = 0;
    int errorBase = 0;
    if (XShapeQueryExtension(display.get(), &eventBase, &errorBase))
        XShapeCombineRectangles(display.get(), window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(display.get(), window);
}

unsigned long X11ScreenOverlay::State::pixelOf(COLORREF colour)
{
    const auto known =
        std::find_if(pixels.begin(), pixels.end(), [colour](const auto& p) { return p.first == colour; });
    if (known != pixels.end())
        return known->second;
    XColor wanted{};
    wanted.red = channel(colour, 0);
    wanted.green = channel(colour, 8);
    wanted.blue = channel(colour, 16);
    const Colormap colormap = DefaultColormap(display.get(), DefaultScreen(display.get()));
    const unsigned long pixel = XAllocColor(display.get(), colormap, &wanted) ? wanted.pixel : 0;
    pixels.emplace_back(colour, pixel);
    return pixel;
}
