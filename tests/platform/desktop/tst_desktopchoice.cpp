// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which desktop the wallpaper goes to, for the environments sessions give:
// variables, names on the session bus, the desktop window on the screen. The
// bus names and windows here are stand-ins made by the test: what is tested
// is the choice, not a desktop.

#include "platform/desktop/desktopchoice.h"
#include "support/desktopsession.h"

#include <QDBusConnection>
#include <QLocalServer>
#include <QMargins>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>

#include <memory>
#include <optional>

namespace {

// Each test sets up environment variables, bus names and X11 windows, asks for the choice and
// checks the backend, the error text or the readiness it gets. Windows and work areas are objects
// with an X connection of their own that clean up when they go, while bus names are given back by
// hand before the checks. One session, made in initTestCase(), serves all the tests. The variables
// in this list are cleared after each test and before new ones are set, so a variable that a test
// sets has to be listed here.
const char* const kVariables[] = {"KELVO_DESKTOP", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY",
                                  "SWAYSOCK"};

// A window of the desktop type with the given WM_CLASS covering the screen,
// as a desktop maps it, for as long as the object lives.
class DesktopWindow {
public:
    // True means an empty inset, a window of exactly the screen's size. False passes margins of
    // -1, the mark for a small one.
    DesktopWindow(const QByteArray& instance, const QByteArray& windowClass, bool coversScreen = true)
        : DesktopWindow(instance, windowClass, coversScreen ? QMargins() : QMargins(-1, -1, -1, -1))
    {
    }
    // Inside the screen by `inset`; a negative inset gives a small window.
    DesktopWindow(const QByteArray& instance, const QByteArray& windowClass, QMargins inset)
        : display_(XOpenDisplay(nullptr))
    {
        Display* d = display_.get();
        // Only the left margin is checked for the mark. On a 1024x768 screen an inset of 40 at the
        // bottom gives 1024x728 at the origin, and one of 48 at the left gives 976x768 at 48,0.
        const QRect box = inset.left() < 0 ? QRect(0, 0, 200, 100) : screenRect(d).marginsRemoved(inset);
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), box.x(), box.y(), unsigned(box.width()),
                                      unsigned(box.height()), 0, 0, 0);
        const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        // The type and WM_CLASS are written before the window is mapped, so nobody finds a mapped
        // window without them. Xlib takes format 32 data as longs, which an Atom is, even where a
        // long has 64 bits.
        XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
        // WM_CLASS is two strings, the instance first, each ended by a zero byte that the size has
        // to count: nemo-desktop and Nemo-desktop make 26 bytes.
        QByteArray names = instance + '\0' + windowClass + '\0';
        XChangeProperty(d, window_, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(names.constData()), int(names.size()));
        XMapWindow(d, window_);
        // chooseDesktop() isn't given this connection and looks over another. XSync() returns once
        // the server has handled the requests, so the window is there to be found.
        XSync(d, False);
    }
    // The window goes while display_ is still open, and the sync makes sure the next row doesn't
    // find it.
    ~DesktopWindow()
    {
        XDestroyWindow(display_.get(), window_);
        XSync(display_.get(), False);
    }

    static QRect screenRect(Display* d)
    {
        return QRect(0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
    }

private:
    X11Display display_;
    Window window_ = 0;
};

// The work area a window manager would leave beside its panels, announced on
// the root window for as long as the object lives.
class WorkArea {
public:
    explicit WorkArea(QMargins panels) : display_(XOpenDisplay(nullptr))
    {
        Display* d = display_.get();
        const QRect area = DesktopWindow::screenRect(d).marginsRemoved(panels);
        // One desktop's x, y, width and height: a panel of 48 columns at the left of a 1024x768
        // screen gives 48, 0, 976, 768. They are longs because Xlib wants them so for format 32.
        const long values[] = {area.x(), area.y(), area.width(), area.height()};
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(values), 4);
        XSync(d, False);
    }
    // The root window and its properties outlive this object. Without the delete, a later row that
    // wants no work area would still find one.
    ~WorkArea()
    {
        XDeleteProperty(display_.get(), DefaultRootWindow(display_.get()),
                        XInternAtom(display_.get(), "_NET_WORKAREA", False));
        XSync(display_.get(), False);
    }

private:
    X11Display display_;
};

}  // namespace

class TestDesktopChoice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void choosesTheDesktop_data();
    void choosesTheDesktop();
    void aDesktopOnScreenMustBeReachable_data();
    void aDesktopOnScreenMustBeReachable();
    void aWaylandSessionNeedsItsDesktop();
    void aSmallDesktopWindowIsNoDesktop();
    void aDesktopWindowMayLeaveThePanels_data();
    void aDesktopWindowMayLeaveThePanels();
    void aLoginWaitsForTheSessionsDesktop_data();
    void aLoginWaitsForTheSessionsDesktop();

private:
    void setVariables(const QString& variables);

    // A pointer, because the session is made in initTestCase() and not together with the test
    // object.
    std::unique_ptr<DesktopSession> session;
    QTemporaryDir sockets;
};

void TestDesktopChoice::initTestCase()
{
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    // sessionBus() connects at its first call and keeps that connection for the process, so the
    // session has to be made before it.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

// Qt Test calls this after each test function and data row, a failed one included. setVariables()
// calls it too, to start from nothing.
void TestDesktopChoice::cleanup()
{
    for (const char* name : kVariables)
        qunsetenv(name);
}

// "NAME=value NAME=value": every variable of the choice not named is unset.
void TestDesktopChoice::setVariables(const QString& variables)
{
    cleanup();
    // A value can't hold a space, but everything after the first = belongs to it:
    // KELVO_DESKTOP=lxqt is cut at 13 into the name and lxqt.
    for (const QString& pair : variables.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        qputenv(pair.left(eq).toLatin1().constData(), pair.mid(eq + 1).toLocal8Bit());
    }
}

void TestDesktopChoice::choosesTheDesktop_data()
{
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QString>("busName");    // a stand-in on the session bus, or empty
    QTest::addColumn<QByteArray>("window");  // WM_CLASS of a stand-in desktop window, or empty
    QTest::addColumn<bool>("swaySocket");    // SWAYSOCK names a socket that answers
    QTest::addColumn<QString>("backend");
    // True where a desktop other than the root is chosen in an X11 session; false for the root
    // itself and in the Wayland rows.
    QTest::addColumn<bool>("alsoRoot");

    QTest::newRow("nothing: the root") << ""
                                       << "" << QByteArray() << false << "x11-root" << false;
    QTest::newRow("named") << "KELVO_DESKTOP=xfce"
                           << "" << QByteArray() << false << "xfce" << true;
    // The session names KDE and its shell is on the bus, which alone would give kde, so
    // KELVO_DESKTOP is what turns the choice.
    QTest::newRow("named over the session") << "KELVO_DESKTOP=x11-root XDG_CURRENT_DESKTOP=KDE"
                                            << "org.kde.plasmashell" << QByteArray() << false << "x11-root" << false;
    QTest::newRow("named over a window") << "KELVO_DESKTOP=lxqt"
                                         << "" << QByteArray("xfdesktop") << false << "lxqt" << true;
    // Neither a bus name nor a window is there: the session's name is enough for gnome, which it
    // isn't for kde below.
    QTest::newRow("GNOME: its schema") << "XDG_CURRENT_DESKTOP=GNOME"
                                       << "" << QByteArray() << false << "gnome" << true;
    QTest::newRow("ubuntu:GNOME") << "XDG_CURRENT_DESKTOP=ubuntu:GNOME"
                                  << "" << QByteArray() << false << "gnome" << true;
    QTest::newRow("Budgie") << "XDG_CURRENT_DESKTOP=Budgie:GNOME"
                            << "" << QByteArray() << false << "gnome" << true;
    QTest::newRow("Cinnamon") << "XDG_CURRENT_DESKTOP=X-Cinnamon"
                              << "" << QByteArray() << false << "cinnamon" << true;
    QTest::newRow("MATE") << "XDG_CURRENT_DESKTOP=MATE"
                          << "" << QByteArray() << false << "mate" << true;
    QTest::newRow("KDE with its shell") << "XDG_CURRENT_DESKTOP=KDE"
                                        << "org.kde.plasmashell" << QByteArray() << false << "kde" << true;
    // With no org.kde.plasmashell on the bus and no desktop window, the session's name is not
    // enough and the root remains. The next row adds a window, which then decides.
    QTest::newRow("KDE without its shell falls through") << "XDG_CURRENT_DESKTOP=KDE"
                                                         << "" << QByteArray() << false << "x11-root" << false;
    QTest::newRow("KDE without its shell, xfdesktop on screen")
        << "XDG_CURRENT_DESKTOP=KDE"
        << "" << QByteArray("xfdesktop") << false << "xfce" << true;
    QTest::newRow("XFCE: Xfconf can be started") << "XDG_CURRENT_DESKTOP=XFCE"
                                                 << "" << QByteArray() << false << "xfce" << true;
    QTest::newRow("LXQt with its desktop") << "XDG_CURRENT_DESKTOP=LXQt"
                                           << "org.pcmanfm.PCManFM" << QByteArray() << false << "lxqt" << true;
    QTest::newRow("lower case session name") << "XDG_CURRENT_DESKTOP=xfce"
                                             << "" << QByteArray() << false << "xfce" << true;
    // KDE comes first but has no shell on the bus, so the list goes on to MATE.
    QTest::newRow("first confirmed entry wins") << "XDG_CURRENT_DESKTOP=KDE:MATE"
                                                << "" << QByteArray() << false << "mate" << true;
    QTest::newRow("xfdesktop's window") << ""
                                        << "" << QByteArray("xfdesktop") << false << "xfce" << true;
    QTest::newRow("pcmanfm's window") << ""
                                      << "" << QByteArray("pcmanfm") << false << "lxde" << true;
    // This window needs its bus name beside it. The same window alone is an error in
    // aDesktopOnScreenMustBeReachable().
    QTest::newRow("pcmanfm-qt's window") << ""
                                         << "org.pcmanfm.PCManFM" << QByteArray("pcmanfm-qt") << false << "lxqt"
                                         << true;
    QTest::newRow("plasmashell's window")
        << ""
        << "org.kde.plasmashell" << QByteArray("plasmashell") << false << "kde" << true;
    // The socket's path isn't known when the table is built, so the flag makes the test listen and
    // add SWAYSOCK itself.
    QTest::newRow("sway in its Wayland session") << "XDG_CURRENT_DESKTOP=sway WAYLAND_DISPLAY=wayland-1"
                                                 << "" << QByteArray() << true << "sway" << false;
    QTest::newRow("GNOME in its Wayland session") << "XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland"
                                                  << "" << QByteArray() << false << "gnome" << false;
}

void TestDesktopChoice::choosesTheDesktop()
{
    QFETCH(QString, variables);
    QFETCH(QString, busName);
    QFETCH(QByteArray, window);
    QFETCH(bool, swaySocket);
    QFETCH(QString, backend);
    QFETCH(bool, alsoRoot);

    QLocalServer sway;
    if (swaySocket) {
        // A connect succeeds as soon as the socket listens, before anyone accepts it. The server
        // lives to the end of the function and so through the choice.
        QVERIFY(sway.listen(sockets.filePath(QStringLiteral("sway-ipc.sock"))));
        // The leading space parts it from the variables already there, for setVariables() to
        // split.
        variables += QStringLiteral(" SWAYSOCK=") + sway.fullServerName();
    }
    setVariables(variables);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!busName.isEmpty())
        QVERIFY(bus.registerService(busName));
    std::unique_ptr<DesktopWindow> desktopWindow;
    if (!window.isEmpty())
        desktopWindow = std::make_unique<DesktopWindow>(window, window);

    const Result<DesktopChoice> choice = chooseDesktop();
    // Given back before the checks: a failing QCOMPARE returns from the function at once, and the
    // name would stay on the bus for the following rows.
    if (!busName.isEmpty())
        bus.unregisterService(busName);
    // error_or() gives the empty string on success, so a failed choice prints its reason here and
    // the lines below don't touch a missing value.
    QCOMPARE(choice.error_or(QString()), QString());
    QCOMPARE(choice->backend, backend);
    QCOMPARE(choice->alsoRoot, alsoRoot);
}

void TestDesktopChoice::aDesktopOnScreenMustBeReachable_data()
{
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QByteArray>("window");
    // A part of the error text: the message has to name what is wrong, not merely exist.
    QTest::addColumn<QString>("mentions");

    QTest::newRow("an unknown name") << "KELVO_DESKTOP=amiga" << QByteArray() << "amiga";
    QTest::newRow("plasmashell's window, no shell on the bus")
        << "" << QByteArray("plasmashell") << "org.kde.plasmashell";
    // Here the text has to name the backend, while the plasmashell row wants the missing bus name.
    QTest::newRow("pcmanfm-qt's window, no service on the bus") << "" << QByteArray("pcmanfm-qt") << "lxqt";
    QTest::newRow("a desktop Kelvo does not know") << "" << QByteArray("spacedesk") << "spacedesk";
}

// A desktop that draws over the root but cannot be reached is a failure, not
// the root: a wallpaper nobody sees is never a success.
void TestDesktopChoice::aDesktopOnScreenMustBeReachable()
{
    QFETCH(QString, variables);
    QFETCH(QByteArray, window);
    QFETCH(QString, mentions);
    setVariables(variables);
    std::unique_ptr<DesktopWindow> desktopWindow;
    if (!window.isEmpty())
        desktopWindow = std::make_unique<DesktopWindow>(window, window);

    const Result<DesktopChoice> choice = chooseDesktop();
    // error() may be read only when there is no value, so this check comes first.
    QVERIFY(!choice);
    QVERIFY2(choice.error().contains(mentions), qPrintable(choice.error()));
}

void TestDesktopChoice::aWaylandSessionNeedsItsDesktop()
{
    // A desktop window on XWayland is no sign of the session's desktop.
    const DesktopWindow xfdesktop("xfdesktop", "Xfdesktop");
    // The xfdesktop window would be enough for xfce in an X11 session. Here it must not be taken,
    // and the error has to say both that the session is Wayland and which desktop it named.
    setVariables(QStringLiteral("XDG_CURRENT_DESKTOP=Hyprland WAYLAND_DISPLAY=wayland-1"));
    const Result<DesktopChoice> choice = chooseDesktop();
    QVERIFY(!choice);
    QVERIFY2(choice.error().contains(QStringLiteral("Wayland")) && choice.error().contains(QStringLiteral("Hyprland")),
             qPrintable(choice.error()));
    // A failed choice still gives a backend object, and that object carries the failure: asking
    // for its screen must return an error with a text. A success would give the empty string here
    // and fail the check.
    QVERIFY(!chooseDesktopBackend()->screen().error_or(QString()).isEmpty());
}

// Only a window that covers a monitor draws the desktop.
void TestDesktopChoice::aSmallDesktopWindowIsNoDesktop()
{
    // 200x100, too small to cover a monitor. An xfdesktop window of the screen's size gives xfce
    // in choosesTheDesktop().
    const DesktopWindow small("xfdesktop", "Xfdesktop", false);
    setVariables(QString());
    QCOMPARE(chooseDesktop().value_or(DesktopChoice{}).backend, QStringLiteral("x11-root"));
}

void TestDesktopChoice::aDesktopWindowMayLeaveThePanels_data()
{
    QTest::addColumn<QMargins>("window");     // inside the screen by
    QTest::addColumn<bool>("workAreaKnown");  // the panels' work area is on the root
    // Used only where workAreaKnown is true; the other rows leave it empty.
    QTest::addColumn<QMargins>("panels");
    QTest::addColumn<QString>("backend");

    const QMargins bottomPanel(0, 0, 0, 40);
    const QMargins leftPanel(48, 0, 0, 0);
    QTest::newRow("above a bottom panel") << bottomPanel << true << bottomPanel << "cinnamon";
    QTest::newRow("beside a left panel") << leftPanel << true << leftPanel << "cinnamon";
    // With no work area to compare with, a missing strip of 40 rows still passes as room for a
    // panel.
    QTest::newRow("above a panel, no work area announced") << bottomPanel << false << QMargins() << "cinnamon";
    // The panel accounts for 40 of the 200 missing rows. The other 160 are work area left
    // uncovered, so this window doesn't draw the desktop.
    QTest::newRow("short of the work area") << QMargins(0, 0, 0, 200) << true << bottomPanel << "x11-root";
    // 384 is half of 768 rows. With no work area announced, the size of the gap alone has to rule
    // the window out.
    QTest::newRow("the top half, no work area announced")
        << QMargins(0, 0, 0, 384) << false << QMargins() << "x11-root";
}

// nemo-desktop stops its window at the panels: without XDG_CURRENT_DESKTOP
// (cron, ssh) that window still names Cinnamon.
void TestDesktopChoice::aDesktopWindowMayLeaveThePanels()
{
    QFETCH(QMargins, window);
    QFETCH(bool, workAreaKnown);
    QFETCH(QMargins, panels);
    QFETCH(QString, backend);
    setVariables(QString());
    // An optional, because constructing a WorkArea already announces it and some rows must go
    // without. It stays through the choice and is removed at the end of the function, after the
    // window.
    std::optional<WorkArea> workArea;
    if (workAreaKnown)
        workArea.emplace(panels);
    const DesktopWindow nemo("nemo-desktop", "Nemo-desktop", window);

    const Result<DesktopChoice> choice = chooseDesktop();
    QCOMPARE(choice.error_or(QString()), QString());
    QCOMPARE(choice->backend, backend);
}

void TestDesktopChoice::aLoginWaitsForTheSessionsDesktop_data()
{
    QTest::addColumn<QString>("variables");
    QTest::addColumn<bool>("onTheBus");  // pcmanfm-qt's name
    QTest::addColumn<bool>("window");    // pcmanfm-qt's desktop window
    // What waitForSessionDesktop() has to return, which is also true when there is nothing to wait
    // for.
    QTest::addColumn<bool>("ready");

    QTest::newRow("no session desktop") << "" << false << false << true;
    QTest::newRow("a session Kelvo does not know") << "XDG_CURRENT_DESKTOP=Enlightenment" << false << false << true;
    // KELVO_DESKTOP names the desktop, so the session's own need not come up, although neither its
    // bus name nor its window is there.
    QTest::newRow("LXQt, named by KELVO_DESKTOP")
        << "KELVO_DESKTOP=lxqt XDG_CURRENT_DESKTOP=LXQt" << false << false << true;
    QTest::newRow("LXQt, its desktop drawing") << "XDG_CURRENT_DESKTOP=LXQt" << true << true << true;
    // The window stays missing for the whole wait, so the bus name alone must end in false.
    QTest::newRow("LXQt, on the bus, no window yet") << "XDG_CURRENT_DESKTOP=LXQt" << true << false << false;
    QTest::newRow("LXQt, not started yet") << "XDG_CURRENT_DESKTOP=LXQt" << false << false << false;
}

// pcmanfm-qt takes its bus name before its window is up: a login waits for
// both, and only where the session names a desktop Kelvo sets.
void TestDesktopChoice::aLoginWaitsForTheSessionsDesktop()
{
    QFETCH(QString, variables);
    QFETCH(bool, onTheBus);
    QFETCH(bool, window);
    QFETCH(bool, ready);
    setVariables(variables);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (onTheBus)
        QVERIFY(bus.registerService(QStringLiteral("org.pcmanfm.PCManFM")));
    std::unique_ptr<DesktopWindow> desktopWindow;
    if (window)
        desktopWindow = std::make_unique<DesktopWindow>("pcmanfm-qt", "pcmanfm-qt");

    // The bus name and the window are settled before the call and nothing adds them while it
    // waits, so a short limit is enough: the rows that expect false run into it.
    const bool waited = waitForSessionDesktop(300);
    if (onTheBus)
        bus.unregisterService(QStringLiteral("org.pcmanfm.PCManFM"));
    QCOMPARE(waited, ready);
}

// A QCoreApplication is enough, since the windows are made with Xlib and the bus needs no GUI. The
// moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDesktopChoice)
#include "tst_desktopchoice.moc"
