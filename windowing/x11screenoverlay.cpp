// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/x11screenoverlay.h"

#include "windowing/screendc.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

// Xlib's macros (Bool, Status, None) clash with Qt's names: X11 headers last.
#include "platform/x11/qtx11.h"
#include "platform/x11/x11handles.h"

#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

struct X11ScreenOverlay::State {
    X11Display display;
    Window root = 0;
    QRect screen;
    Window window = 0;
    QRect covered;
    X11Gc gc;
    std::vector<std::pair<COLORREF, unsigned long>> pixels;  // colours allocated so far
    Window heir = 0;  // the window that takes the drawing over, watched on this connection

    void cover(const QRect& area);
    void removeWindow();
    void createWindow(const QRect& area);
    unsigned long pixelOf(COLORREF colour);
    void fill(const QRect& area);
};

// Once released, the drawing waits on its own connection for its heir: when
// the heir is mapped the drawing goes below it, wherever the window manager
// stacked it, so that the heir shows over it; once the heir is exposed, the
// drawing is removed. A heir that is unmapped or destroyed first ends it too.
class X11ScreenOverlay::Handover : public QObject {
public:
    Handover(std::unique_ptr<State> state, QWidget* heir);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readEvents();
    [[nodiscard]] bool stackBelowHeir();
    void finish();

    std::unique_ptr<State> state_;
    QSocketNotifier notifier_;
};

namespace {

// The display Qt is on, when it is on X.
QByteArray qtDisplayName()
{
    const auto* x11 = qtX11();
    if (!x11 || !x11->display())
        return {};
    return XDisplayString(x11->display());
}

// Waits until the server has carried out what Qt has asked of it so far.
void syncWithQt()
{
    if (xcb_connection_t* connection = qtX11() ? qtX11()->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The overlays whose device contexts are not yet released.
std::vector<X11ScreenOverlay*>& liveOverlays()
{
    static std::vector<X11ScreenOverlay*> overlays;
    return overlays;
}

// The child of the root that holds `window`: its frame under a window manager.
Window topLevelOf(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    for (;;) {
        const std::optional<X11Tree> tree = x11QueryTree(display, window);
        if (!tree || tree->parent == root || tree->parent == None)
            return window;
        window = tree->parent;
    }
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
    state->gc = X11Gc({display.get(), XCreateGC(display.get(), state->root, 0, nullptr)});
    state->display = std::move(display);
    return std::unique_ptr<X11ScreenOverlay>(new X11ScreenOverlay(std::move(state)));
}

X11ScreenOverlay::X11ScreenOverlay(std::unique_ptr<State> state) : state_(std::move(state))
{
    liveOverlays().push_back(this);
}

X11ScreenOverlay::~X11ScreenOverlay()
{
    std::erase(liveOverlays(), this);
    if (state_->window && state_->heir && heir_) {
        new Handover(std::move(state_), heir_);  // owned by the application; ends itself
        return;
    }
    state_->removeWindow();
}

void X11ScreenOverlay::State::removeWindow()
{
    gc.reset();
    if (window)
        XDestroyWindow(display.get(), window);
    window = 0;
    XSync(display.get(), False);
}

void X11ScreenOverlay::handTo(QWidget* window, unsigned long id)
{
    X11ErrorTrap trap(state_->display.get());
    XSelectInput(state_->display.get(), id, StructureNotifyMask | ExposureMask);
    if (trap.failed())
        return;
    state_->heir = id;
    heir_ = window;
}

void keepScreenDrawingUntilShown(QWidget* window)
{
    if (!window || liveOverlays().empty())
        return;
    // Made now, unmapped, so that its map and first exposure can be watched.
    QWidget* topLevel = window->window();
    const auto id = static_cast<unsigned long>(topLevel->winId());
    syncWithQt();
    for (X11ScreenOverlay* overlay : liveOverlays())
        overlay->handTo(topLevel, id);
}

X11ScreenOverlay::Handover::Handover(std::unique_ptr<State> state, QWidget* heir)
    : QObject(QCoreApplication::instance()), state_(std::move(state)),
      notifier_(ConnectionNumber(state_->display.get()), QSocketNotifier::Read)
{
    // Hidden or destroyed, the heir will not show: its X events may only be
    // read later, and the drawing must not stay on the screen meanwhile.
    heir->installEventFilter(this);
    connect(heir, &QObject::destroyed, this, &Handover::finish);
    connect(&notifier_, &QSocketNotifier::activated, this, &Handover::readEvents);
    readEvents();  // what Xlib has read already raises no notification
}

bool X11ScreenOverlay::Handover::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Hide)
        finish();
    return false;
}

void X11ScreenOverlay::Handover::readEvents()
{
    while (state_ && XPending(state_->display.get()) > 0) {
        XEvent event;
        XNextEvent(state_->display.get(), &event);
        if (event.xany.window != state_->heir)
            continue;
        switch (event.type) {
        case MapNotify:
            if (!stackBelowHeir())
                finish();
            break;
        case Expose:
        case UnmapNotify:
        case DestroyNotify:
            finish();
            break;
        default:
            break;
        }
    }
}

// False when the heir has gone meanwhile.
bool X11ScreenOverlay::Handover::stackBelowHeir()
{
    Display* display = state_->display.get();
    X11ErrorTrap trap(display);
    XWindowChanges changes{};
    changes.sibling = topLevelOf(display, state_->heir);
    changes.stack_mode = Below;
    XConfigureWindow(display, state_->window, CWSibling | CWStackMode, &changes);
    return !trap.failed();
}

void X11ScreenOverlay::Handover::finish()
{
    if (!state_)
        return;
    notifier_.setEnabled(false);
    {
        X11ErrorTrap trap(state_->display.get());
        state_->removeWindow();
        (void)trap.failed();
    }
    state_.reset();
    deleteLater();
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
    XSetForeground(state_->display.get(), state_->gc.get().id, state_->pixelOf(fill));
    state_->fill(visible);
    XSetForeground(state_->display.get(), state_->gc.get().id, state_->pixelOf(outline));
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
    XFillRectangle(display.get(), window, gc.get().id, area.x() - covered.x(), area.y() - covered.y(),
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
