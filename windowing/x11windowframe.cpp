// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/x11windowframe.h"

#include <QWidget>

#include "platform/x11/qtx11.h"
#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// How long a manager that offers frame extents gets to answer for a window
// that is not mapped yet.
constexpr std::chrono::milliseconds frameAnswerWait(300);

// Null off X. The public functions below check it before their first Xlib call; askForExtents does
// not check again and relies on windowFrameExtents having done so.
Display* qtDisplay()
{
    const auto* x11 = qtX11();
    return x11 ? x11->display() : nullptr;
}

// Looks `name` up in the list of hints the manager publishes on the root window. An empty list
// gives false, which lets askForExtents give up at once instead of waiting out its time limit.
bool managerOffers(Display* display, const char* name)
{
    const Atom wanted = XInternAtom(display, name, False);
    for (const unsigned long atom : x11LongProperty(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM)) {
        if (atom == wanted)
            return true;
    }
    return false;
}

std::optional<QMargins> extentsProperty(Display* display, Window window)
{
    const std::vector<unsigned long> extents = x11LongProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Only a complete set of four counts; anything else is taken as no answer yet, and
    // askForExtents goes on waiting.
    if (extents.size() != 4)
        return std::nullopt;
    // The property lists left, right, top, bottom, but QMargins takes left, top, right, bottom,
    // hence the crossed indices: 4, 4, 24, 4 becomes QMargins(4, 24, 4, 4).
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

void sendFrameExtentsRequest(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    // Sent to the root with the substructure masks, because that is where a window manager listens
    // for client messages; the window meant is named inside the event.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Whether an event arrives on `display` within `wait`.
bool eventArrives(Display* display, std::chrono::milliseconds wait)
{
    // Events that Xlib has already read into its queue would not wake poll, so the queue is
    // checked first. XPending also flushes the output buffer, which sends the request out before
    // the wait.
    if (XPending(display) > 0)
        return true;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    return poll(&fd, 1, int(wait.count())) > 0;
}

void dropEvents(Display* display)
{
    // The events serve only as a wake-up and their content is not looked at. Left in the queue,
    // they would make eventArrives return at once on each pass, and the wait would become a busy
    // loop.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// Waits on a connection of our own for the manager to set the window's
// _NET_FRAME_EXTENTS, so that Qt's events are not touched.
std::optional<QMargins> askForExtents(Window window)
{
    X11Display display(XOpenDisplay(XDisplayString(qtDisplay())));
    if (!display || !managerOffers(display.get(), "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    X11ErrorTrap trap(display.get());
    // Selected before the request is sent, so that an answer arriving between reading the property
    // and waiting still leaves an event to wake on.
    XSelectInput(display.get(), window, PropertyChangeMask);
    sendFrameExtentsRequest(display.get(), window);
    const auto deadline = std::chrono::steady_clock::now() + frameAnswerWait;
    while (!trap.failed()) {
        // Read before each wait, so an extents property that is already set is returned without
        // waiting. A change to some other property just leads round the loop again with the time
        // that is left: after 100 ms, 200 remain.
        if (const auto extents = extentsProperty(display.get(), window))
            return extents;
        // The cast drops fractions, so less than a millisecond left counts as zero and ends the
        // wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !eventArrives(display.get(), left))
            break;
        dropEvents(display.get());
    }
    return std::nullopt;
}

QMargins toLogical(const QMargins& pixels, double ratio)
{
    // Each side is cut down to a whole number, not rounded: 25 pixels at a ratio of 1.5 give 16.
    return QMargins(int(pixels.left() / ratio), int(pixels.top() / ratio), int(pixels.right() / ratio),
                    int(pixels.bottom() / ratio));
}

}  // namespace

QMargins windowFrameExtents(QWidget* window)
{
    Display* display = qtDisplay();
    if (!display || !window || !window->isWindow())
        return {};
    // winId() makes the native window if there is none yet, so a window that was never shown still
    // has an id to ask about.
    const Window id = window->winId();
    std::optional<QMargins> extents = extentsProperty(display, id);
    // Only a hidden window is worth the wait; a visible one without the property gets zero margins
    // straight away.
    if (!extents && !window->isVisible())
        extents = askForExtents(id);
    return toLogical(extents.value_or(QMargins()), window->devicePixelRatioF());
}

std::optional<QRect> windowFrameOnScreen(QWidget* window)
{
    Display* display = qtDisplay();
    if (!display || !window || !window->isWindow() || !window->isVisible())
        return std::nullopt;
    const Window id = window->winId();
    X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = None;
    // The order matters: the attributes are fetched before map_state is read. The position comes
    // from translating the window's own corner to the root, since attributes.x and y are relative
    // to the parent, which under a reparenting manager is the frame.
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child) || trap.failed())
        return std::nullopt;
    QRect frame(x, y, attributes.width, attributes.height);
    // The rectangle so far is the client area; the margins grow it outwards. A client at (104,
    // 124) of 800x600 with margins 4, 24, 4, 4 gives a frame at (100, 100) of 808x628.
    frame = frame.marginsAdded(extentsProperty(display, id).value_or(QMargins()));
    const double ratio = window->devicePixelRatioF();
    return QRect(int(frame.x() / ratio), int(frame.y() / ratio), int(frame.width() / ratio),
                 int(frame.height() / ratio));
}

void keepOutOfTaskbar(QWidget* window)
{
    Display* display = qtDisplay();
    // Once mapped, the state is the manager's; it was set before the show.
    if (!display || !window || !window->isWindow() || window->isVisible())
        return;
    const Window id = window->winId();
    // The replace below overwrites the whole list, so the states already set are read first and
    // kept. Atoms already present are not added twice, which makes repeated calls harmless.
    std::vector<unsigned long> atoms = x11LongProperty(display, id, "_NET_WM_STATE", XA_ATOM);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom atom = XInternAtom(display, name, False);
        if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    // Format 32 means an array of longs to Xlib whatever the size of a long, and the count is in
    // items, not bytes.
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
    XFlush(display);
}
