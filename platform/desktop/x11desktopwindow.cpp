// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/x11desktopwindow.h"

#include "platform/x11/display.h"

// Xlib's macros clash with Qt's names: X11 headers last.
#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

X11Display openDisplay()
{
    // Null makes Xlib take the name from $DISPLAY. The handle is empty when the connection fails,
    // so callers test it first.
    return X11Display(XOpenDisplay(nullptr));
}

QList<Monitor> randrMonitors(Display* display)
{
    int events = 0;
    int errors = 0;
    int major = 0;
    int minor = 0;
    // Monitors came with RandR 1.5, which counts as 105 here; 1.4 gives 104 and is turned away.
    // The empty list sends monitorsOf() on to Xinerama.
    if (!XRRQueryExtension(display, &events, &errors) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105)
        return {};
    int count = 0;
    // True asks for active monitors only.
    const UniqueHandle<PointerTraits<XRRMonitorInfo, XRRFreeMonitors>> infos(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    QList<Monitor> monitors;
    for (int i = 0; infos && i < count; ++i) {
        const XRRMonitorInfo& info = infos.get()[i];
        // Asking for the name of atom None would raise an X error, so a monitor without a name
        // gets an empty one.
        const X11Data<char> name(info.name != None ? XGetAtomName(display, info.name) : nullptr);
        monitors.append({name ? QString::fromLocal8Bit(name.get()) : QString(),
                         QRect(info.x, info.y, info.width, info.height), info.primary != 0});
    }
    return monitors;
}

QList<Monitor> xineramaMonitors(Display* display)
{
    int events = 0;
    int errors = 0;
    if (!XineramaQueryExtension(display, &events, &errors) || !XineramaIsActive(display))
        return {};
    int count = 0;
    const X11Data<XineramaScreenInfo> screens(XineramaQueryScreens(display, &count));
    QList<Monitor> monitors;
    for (int i = 0; screens && i < count; ++i) {
        const XineramaScreenInfo& s = screens.get()[i];
        // Xinerama knows neither names nor a primary screen, so the name stays empty and the first
        // screen counts as primary.
        monitors.append({{}, QRect(s.x_org, s.y_org, s.width, s.height), i == 0});
    }
    return monitors;
}

QList<Monitor> rootMonitor(Display* display)
{
    const int screen = DefaultScreen(display);
    // The whole screen as one monitor. This list is never empty, which makes it the last resort of
    // monitorsOf().
    return {{{}, QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)), true}};
}

bool isDesktopType(Display* display, Window window)
{
    const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    const std::vector<unsigned long> types = x11LongProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    // The property may list several types, and the desktop type counts at any place among them.
    return std::find(types.begin(), types.end(), desktop) != types.end();
}

QByteArrayList windowClassOf(Display* display, Window window)
{
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint))
        return {};
    // Xlib allocates both strings and leaves them to the caller, so each goes into a handle at
    // once. The result is instance, then class; a window without the property gives an empty list
    // instead.
    const X11Data<char> instance(hint.res_name);
    const X11Data<char> klass(hint.res_class);
    return {QByteArray(instance ? instance.get() : ""), QByteArray(klass ? klass.get() : "")};
}

std::optional<QRect> viewableGeometry(Display* display, Window window)
{
    XWindowAttributes attributes;
    // IsViewable requires every ancestor to be mapped as well. A window that has gone meanwhile
    // fails the query and is passed over in the same way.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which may be a frame. Translating the
    // window's own corner to the root gives coordinates that compare with the monitors'.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

// The part of the screen the window manager leaves free of panels
// (_NET_WORKAREA of the current desktop); empty where it says none.
QRect workAreaOf(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> area = x11LongProperty(display, root, "_NET_WORKAREA", XA_CARDINAL);
    const std::vector<unsigned long> current = x11LongProperty(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    // Each desktop has four values: x, y, width and height. Desktop 2 therefore starts at index 8.
    std::size_t at = current.empty() ? 0 : 4 * current[0];
    // A list too short for the current desktop falls back to the first desktop's area.
    if (at + 4 > area.size())
        at = 0;
    if (area.size() < 4)
        return {};
    return QRect(int(area[at]), int(area[at + 1]), int(area[at + 2]), int(area[at + 3]));
}

qint64 areaOf(QRect r)
{
    // Widened before multiplying, so that a large area does not overflow int.
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// Some desktops (nemo-desktop) stop their window at the panels: covering a
// monitor's work area counts, and so does most of the monitor where the work
// area is unknown or spans several monitors' panels.
bool coversMonitor(QRect geometry, QRect monitor, QRect workArea)
{
    // On a 1920x1080 monitor with a 40 pixel panel this is 1920x1040, and a window of just that
    // size counts as covering. An unknown work area leaves it empty, so that test is skipped.
    const QRect free = monitor & workArea;
    if (geometry.contains(monitor) || (!free.isEmpty() && geometry.contains(free)))
        return true;
    // At least seven eighths, in whole numbers: 1920x1080 needs 1814400 of its 2073600 pixels,
    // which a window of full width reaches at a height of 945.
    return areaOf(geometry & monitor) * 8 >= areaOf(monitor) * 7;
}

bool coversAMonitor(QRect geometry, const QList<Monitor>& monitors, QRect workArea)
{
    return std::any_of(monitors.begin(), monitors.end(),
                       [&](const Monitor& m) { return coversMonitor(geometry, m.geometry, workArea); });
}

// Window managers put a client inside a frame or two: three levels deep is enough.
void collectDesktopWindows(Display* display, Window parent, int depth, const QList<Monitor>& monitors, QRect workArea,
                           QList<X11DesktopWindow>& found)
{
    const std::optional<X11Tree> tree = x11QueryTree(display, parent);
    if (!tree)
        return;
    for (const Window window : tree->children) {
        const auto geometry = viewableGeometry(display, window);
        // Nothing below a window that is not viewable can be viewable, so its whole branch is
        // skipped.
        if (!geometry)
            continue;
        // A match is not searched further. A desktop window that covers no monitor is treated like
        // any other, and its children are looked at while depth remains.
        if (isDesktopType(display, window) && coversAMonitor(*geometry, monitors, workArea)) {
            const std::vector<unsigned long> pid = x11LongProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
            // A process id of 0 means the window names none.
            found.append({window, windowClassOf(display, window), *geometry, pid.empty() ? 0 : qint64(pid[0])});
        } else if (depth > 1) {
            collectDesktopWindows(display, window, depth - 1, monitors, workArea, found);
        }
    }
}

QList<Monitor> monitorsOf(Display* display)
{
    QList<Monitor> monitors = randrMonitors(display);
    if (monitors.isEmpty())
        monitors = xineramaMonitors(display);
    if (monitors.isEmpty())
        monitors = rootMonitor(display);
    // Puts the primary first and keeps the others in the order they were reported; without a
    // primary nothing moves.
    std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    return monitors;
}

}  // namespace

QList<Monitor> x11Monitors()
{
    const X11Display display = openDisplay();
    // monitorsOf() gives at least one monitor, so an empty list means that the display could not
    // be opened.
    return display ? monitorsOf(display.get()) : QList<Monitor>();
}

QList<X11DesktopWindow> x11DesktopWindows()
{
    const X11Display display = openDisplay();
    if (!display)
        return {};
    // Windows may go while they are looked at; that is no error here.
    X11ErrorTrap trap(display.get());
    QList<X11DesktopWindow> found;
    // A depth of 3 reaches the root's children, their children and one level more.
    collectDesktopWindows(display.get(), DefaultRootWindow(display.get()), 3, monitorsOf(display.get()),
                          workAreaOf(display.get()), found);
    (void)trap.failed();
    return found;
}

std::optional<QByteArrayList> x11DesktopWindowClass()
{
    const QList<X11DesktopWindow> windows = x11DesktopWindows();
    // No value means that no desktop window was found; an empty list inside the result means that
    // the first one found has no class.
    if (windows.isEmpty())
        return std::nullopt;
    return windows.first().windowClass;
}

int x11WorkspaceCount()
{
    const X11Display display = openDisplay();
    if (!display)
        return 0;
    const std::vector<unsigned long> count =
        x11LongProperty(display.get(), DefaultRootWindow(display.get()), "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
    // 0 stands both for an unreachable display and for a window manager that gives no count. The
    // cap keeps an oversized value from turning negative as an int.
    return count.empty() ? 0 : int(std::min<unsigned long>(count.front(), INT_MAX));
}

bool x11DisplayReachable()
{
    return isDisplayReachable();
}

QString x11NoDisplayReason()
{
    // Makes no attempt to connect: the wording depends only on whether a display name is set, so
    // it suits a caller that already knows the display cannot be reached.
    const QString name = displayName();
    return name.isEmpty() ? QStringLiteral("no X display ($DISPLAY is not set)")
                          : QStringLiteral("cannot open the X display \"%1\" named by $DISPLAY").arg(name);
}
