// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowmanager.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>
#include <xcb/xproto.h>

namespace {

// One connection, opened at the first call and shared by the helpers below. It is not Qt's own, so
// the server keeps no order between requests made here and those Qt makes; helpers that depend on
// such an order have to wait for it.
Display* display()
{
    static const X11Display connection(XOpenDisplay(nullptr));
    return connection.get();
}

// A property as the server holds it: its format (8, 16 or 32) and its items,
// up to `length` 32-bit units of them; format 0 when there is none.
struct RawProperty {
    int format = 0;
    unsigned long count = 0;
    X11Data<unsigned char> data;
};

RawProperty rawProperty(Window window, const char* name, Atom type, long length)
{
    RawProperty raw;
    Atom actualType = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display(), name, False);
    const bool answered = XGetWindowProperty(display(), window, atom, 0, length, False, type, &actualType, &raw.format,
                                             &raw.count, &after, &data) == Success;
    // Xlib allocated the data, so it gets its owner before the answer is looked at. A property of
    // another type than the one asked for still counts as answered, but with a count of 0.
    raw.data = X11Data<unsigned char>(data);
    if (!answered)
        raw.format = 0;
    return raw;
}

// The 32-bit items of a property (longs, as Xlib hands them over), up to
// `length` of them.
QList<unsigned long> property(Window window, const char* name, Atom type, long length = 4096)
{
    const RawProperty raw = rawProperty(window, name, type, length);
    if (raw.format != 32)
        return {};
    // Xlib hands over 32-bit items as longs, which take 8 bytes each on 64-bit Linux, so they must
    // not be read as an array of uint32_t. The list copies them before raw frees the data.
    const auto* values = reinterpret_cast<const unsigned long*>(raw.data.get());
    return QList<unsigned long>(values, values + raw.count);
}

// The bytes of an 8-bit property of any type (STRING, UTF8_STRING).
QByteArray textProperty(Window window, const char* name)
{
    // The length is in 32-bit units whatever the format, so 4096 allows 16384 bytes of text.
    const RawProperty raw = rawProperty(window, name, AnyPropertyType, 4096);
    if (raw.format != 8)
        return {};
    return QByteArray(reinterpret_cast<const char*>(raw.data.get()), qsizetype(raw.count));
}

// Runs xdotool on the test's display; true when it did what it was told.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000)) {
        // The second wait collects the killed process before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton:
        return QStringLiteral("2");
    case Qt::RightButton:
        return QStringLiteral("3");
    default:
        return QStringLiteral("1");
    }
}

QStringList moveTo(QPoint screen)
{
    return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}

// A manager that looks at a press first holds the pointer until it lets the
// press on; the buttons are only up at the server once all has gone through.
bool buttonsUp()
{
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(display(), DefaultRootWindow(display()), &root, &child, &rootX, &rootY, &x, &y, &mask);
    // The mask also holds modifiers such as Shift and Caps Lock, so only the button bits are
    // tested.
    return !(mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask));
}

// Spots the marker coming in on the program's own connection.
class MarkerFilter : public QAbstractNativeEventFilter {
public:
    MarkerFilter(unsigned long type, long serial) : type_(type), serial_(serial) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events made with XSendEvent, as the marker is: a ClientMessage (33)
        // arrives as 161, and 161 & 0x7f is 33 again.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // The serial tells this marker from one of an earlier call that gave up waiting and whose
        // marker came in late.
        if (client->type != type_ || long(client->data.data32[0]) != serial_)
            return false;
        seen = true;
        // The marker is swallowed here, so Qt does not handle it any further.
        return true;
    }
    bool seen = false;

private:
    unsigned long type_;
    long serial_;
};

// The server hands a client its events in order: once Qt has read a marker
// sent to one of the program's windows after the input, it has read the
// input too, and its widgets have it once that round of events is done.
bool programHasReadTheInput()
{
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        // Only a window that already has a platform window will do: calling winId() on another
        // would create one as a side effect.
        if (window->handle()) {
            target = window;
            break;
        }
    }
    // With no window there is nobody to send a marker to, and this counts as success.
    if (!target)
        return true;
    static long serial = 0;
    const Atom marker = XInternAtom(display(), "_KELVO_TEST_INPUT_MARKER", False);
    MarkerFilter filter(marker, ++serial);
    qApp->installNativeEventFilter(&filter);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target->winId();
    event.xclient.message_type = marker;
    event.xclient.format = 32;
    event.xclient.data.l[0] = serial;
    // With an empty event mask the server sends the event to the client that created the window,
    // here the program itself, whatever events it has selected.
    XSendEvent(display(), target->winId(), False, NoEventMask, &event);
    // The wait below serves Qt's connection and not this one, so without the flush the marker
    // could stay in Xlib's buffer.
    XFlush(display());
    const bool seen = waitFor([&filter] { return filter.seen; });
    qApp->removeNativeEventFilter(&filter);
    QCoreApplication::processEvents();
    return seen;
}

// Input that ends with every button up.
bool realInput(const QStringList& arguments)
{
    // The order matters: a marker sent while the manager still holds the press could overtake the
    // click, and the program would seem to have read input it has yet to get.
    return xdotool(arguments) && waitFor(buttonsUp) && programHasReadTheInput();
}

// Notes when Qt hands the program a press of `button` from the server.
class PressWatch : public QObject {
public:
    explicit PressWatch(Qt::MouseButton button) : button_(button) { qApp->installEventFilter(this); }
    ~PressWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // spontaneous() is true only for events from the window system, so a press that a test
        // makes up with sendEvent() does not count.
        if (event->type() == QEvent::MouseButtonPress && event->spontaneous() &&
            static_cast<QMouseEvent*>(event)->button() == button_)
            pressed = true;
        // The press goes on to its receiver; the filter only looks.
        return false;
    }
    bool pressed = false;

private:
    Qt::MouseButton button_;
};

}  // namespace

bool windowManagerRuns()
{
    return !property(DefaultRootWindow(display()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
}

unsigned long xWindow(QWidget* window)
{
    // winId() creates the native window if the widget has none yet.
    return window->winId();
}

QMargins frameExtents(QWidget* window)
{
    const QList<unsigned long> extents = property(xWindow(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4)
        return {};
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom:
    // {4, 4, 24, 6} becomes QMargins(4, 24, 4, 6).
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

bool waitUntilQtKnowsThePlace(QWidget* window)
{
    return waitFor([window] {
        // Taking the margins off again leaves the client's origin as the server has it, which is
        // compared with Qt's idea of the same point. The two differ until Qt has handled the
        // manager's move.
        return frameOnScreen(window).marginsRemoved(frameExtents(window)).topLeft() ==
               window->mapToGlobal(QPoint(0, 0));
    });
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
        if (const X11Data<char> name(XGetAtomName(display(), atom)); name)
            names << QString::fromLatin1(name.get());
    }
    return names;
}

QList<QSize> netWmIconSizes(QWidget* window)
{
    // Room for every size up to 256 x 256: each is its width, height and pixels.
    const QList<unsigned long> icon = property(xWindow(window), "_NET_WM_ICON", XA_CARDINAL, 1L << 20);
    QList<QSize> sizes;
    for (qsizetype at = 0; at + 2 <= icon.size();) {
        const QSize size(int(icon[at]), int(icon[at + 1]));
        sizes << size;
        // Steps over the two size items and one item for each pixel: a 16 x 16 icon at 0 puts the
        // next one at 258, and a 32 x 32 icon there ends at 1284. The cast makes the product wider
        // than int.
        at += 2 + qsizetype(size.width()) * size.height();
    }
    return sizes;
}

QString netWmName(QWidget* window)
{
    return QString::fromUtf8(textProperty(xWindow(window), "_NET_WM_NAME"));
}

QStringList wmClass(QWidget* window)
{
    QByteArray value = textProperty(xWindow(window), "WM_CLASS");
    // The instance and the class each end in a NUL. Without the chop, "a\0B\0" would split into
    // three parts, the last one empty. A missing property gives a list with one empty string, not
    // an empty list.
    if (value.endsWith('\0'))
        value.chop(1);
    return QString::fromLatin1(value).split(QLatin1Char('\0'));
}

QRect workArea()
{
    const QList<unsigned long> area = property(DefaultRootWindow(display()), "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() < 4) {
        const Screen* screen = DefaultScreenOfDisplay(display());
        return QRect(0, 0, WidthOfScreen(screen), HeightOfScreen(screen));
    }
    // The property has four items for each desktop; these are the first desktop's.
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

Dock::Dock(int height)
{
    const Screen* screen = DefaultScreenOfDisplay(display());
    const int width = WidthOfScreen(screen);
    const int top = HeightOfScreen(screen) - height;
    window_ = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, top, unsigned(width), unsigned(height), 0,
                                  0, 0);
    const Atom dock = XInternAtom(display(), "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display(), window_, XInternAtom(display(), "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // The order is left, right, top, bottom, so only the bottom edge is reserved. Longs are used
    // because Xlib expects them for format 32.
    const long strut[4] = {0, 0, 0, height};
    XChangeProperty(display(), window_, XInternAtom(display(), "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    // The same four widths, then a start and an end for each edge. The last pair is the bottom's,
    // with both ends included: on a screen 1280 wide it is 0 to 1279.
    const long partial[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display(), window_, XInternAtom(display(), "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
    // Mapped only now, since a manager reads the type and the struts when it takes the window on.
    // The XSync() after it waits for the server, not for the manager, so workArea() may change a
    // little later.
    XMapWindow(display(), window_);
    XSync(display(), False);
}

Dock::~Dock()
{
    XDestroyWindow(display(), window_);
    // Sends the destroy request at once; otherwise it could wait in the buffer until the next use
    // of the connection, and the strut would stay in force for the next test.
    XSync(display(), False);
}

QList<unsigned long> stackingOrder()
{
    // EWMH lists the clients from bottom to top, so the last entry is the topmost window.
    return property(DefaultRootWindow(display()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

namespace {

// A client message about `window` to the manager, as EWMH and ICCCM send them.
void sendToManager(QWidget* window, const char* message, long first, long second = 0)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow(window);
    event.xclient.message_type = XInternAtom(display(), message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // The message goes to the root window although it is about `window`: the manager is the client
    // that selects these two masks there. It is only sent, so a caller has to wait for the effect.
    XSendEvent(display(), DefaultRootWindow(display()), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display());
}

}  // namespace

void requestIconify(QWidget* window)
{
    sendToManager(window, "WM_CHANGE_STATE", 3);  // IconicState (ICCCM 4.1.4)
}

void requestActivation(QWidget* window)
{
    sendToManager(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);  // from a pager: the manager obeys it
}

unsigned long focusedWindow()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    // This can also be None (0) or PointerRoot (1), which are not windows.
    return focus;
}

bool realClick(QPoint screen, Qt::MouseButton button, int count)
{
    // The 80 ms between clicks are short enough for a count of 2 to arrive as a double click under
    // Qt's default interval.
    return realInput(moveTo(screen) + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                                  QString::number(count), QStringLiteral("--delay"),
                                                  QStringLiteral("80"), buttonNumber(button)});
}

bool realDrag(QPoint from, QPoint to)
{
    // The whole drag is one xdotool run, during which the test's event loop stands still: the
    // program handles the press, the move and the release from its queue afterwards.
    return realInput(moveTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} + moveTo(to) +
                     QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool realPress(QPoint screen, Qt::MouseButton button)
{
    // The watch is in place before the press is made, so it cannot be missed. realInput() would
    // not do here: the button stays down until realRelease(), and its wait for all buttons to be
    // up would fail.
    PressWatch watch(button);
    return xdotool(moveTo(screen) + QStringList{QStringLiteral("mousedown"), buttonNumber(button)}) &&
           waitFor([&watch] { return watch.pressed; });
}

bool realKeys(const QStringList& keys)
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} + keys) &&
           programHasReadTheInput();
}

bool realMove(QPoint screen)
{
    // There is no wait for the buttons, so this also works between realPress() and realRelease(),
    // to drag in steps.
    return xdotool(moveTo(screen)) && programHasReadTheInput();
}

bool realRelease(Qt::MouseButton button)
{
    // The release happens where the pointer is, and succeeds only once no other button is held
    // either.
    return realInput({QStringLiteral("mouseup"), buttonNumber(button)});
}
