#include "windowmanager.h"

#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

Display* display()
{
    static std::unique_ptr<Display, DisplayCloser> connection(XOpenDisplay(nullptr));
    return connection.get();
}

// The 32-bit items of a property (longs, as Xlib hands them over).
QList<unsigned long> property(Window window, const char* name, Atom type)
{
    QList<unsigned long> items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display(), name, False);
    if (XGetWindowProperty(display(), window, atom, 0, 4096, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items = QList<unsigned long>(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

}  // namespace

bool windowManagerRuns()
{
    return !property(DefaultRootWindow(display()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
}

unsigned long xWindow(QWidget* window)
{
    return window->winId();
}

QMargins frameExtents(QWidget* window)
{
    const QList<unsigned long> extents = property(xWindow(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4)
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QRect frameOnScreen(QWidget* window)
{
    const Window id = xWindow(window);
    XSync(display(), False);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(display(), id, &attributes) ||
        !XTranslateCoordinates(display(), id, DefaultRootWindow(display()), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height).marginsAdded(frameExtents(window));
}

unsigned long transientFor(QWidget* window)
{
    const QList<unsigned long> owner = property(xWindow(window), "WM_TRANSIENT_FOR", XA_WINDOW);
    return owner.isEmpty() ? 0 : owner.first();
}

QStringList netWmState(QWidget* window)
{
    QStringList names;
    for (const unsigned long atom : property(xWindow(window), "_NET_WM_STATE", XA_ATOM)) {
        char* name = XGetAtomName(display(), atom);
        if (name) {
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    return names;
}

QList<unsigned long> stackingOrder()
{
    return property(DefaultRootWindow(display()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

void requestActivation(QWidget* window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow(window);
    event.xclient.message_type = XInternAtom(display(), "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the manager obeys it
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display(), DefaultRootWindow(display()), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display());
}

unsigned long focusedWindow()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus;
}
