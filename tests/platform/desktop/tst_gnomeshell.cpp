// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-desktop in a GNOME Shell session: the real shell runs headless on
// Wayland (with XWayland, as a user without privileges, since it refuses
// root), Kelvo sets its wallpaper as that user, and the screen the shell
// itself hands out (gnome-screenshot) shows the bitmap 1:1 at its origin on
// the desktop colour.

#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

#ifndef KELVO_DESKTOP
// Used only when the build does not define it; the bare name then has to be found by whatever
// starts the program.
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

// Size of the virtual monitor and, at scale 1, of the screenshots; mismatch() refuses a screen of
// another size.
constexpr QSize kMonitor(1280, 800);
// Both sides are odd, so the bitmap has an exact middle pixel, (50,30), for mismatch() to sample.
constexpr QSize kBitmapSize(101, 61);
// Row 32 is the first one below the bar, so it is the topmost row where the desktop colour can be
// expected.
constexpr int kTopBarRows = 32;  // the shell's own bar over the wallpaper
// Limit for a single wait, not for a whole test; a step with several waits can take a multiple of
// it.
constexpr int kStartMs = 60000;
const char shellService[] = "org.gnome.Shell";

// What the shell must not show over the desktop while the suite looks at it.
const QList<QStringList> quietShell{
    {QStringLiteral("org.gnome.desktop.notifications"), QStringLiteral("show-banners"), QStringLiteral("false")},
    {QStringLiteral("org.gnome.desktop.session"), QStringLiteral("idle-delay"), QStringLiteral("0")},
    {QStringLiteral("org.gnome.desktop.screensaver"), QStringLiteral("lock-enabled"), QStringLiteral("false")},
    {QStringLiteral("org.gnome.desktop.lockdown"), QStringLiteral("disable-lock-screen"), QStringLiteral("true")},
};

// Where the bitmap's top left pixel should land. A coordinate of 0 means centred, on each axis by
// itself: (0,0) becomes ((1280-101)/2, (800-61)/2) = (589,369), with the half pixel dropped, while
// (300,200) stays as it is.
QPoint placed(QPoint origin)
{
    return {origin.x() ? origin.x() : (kMonitor.width() - kBitmapSize.width()) / 2,
            origin.y() ? origin.y() : (kMonitor.height() - kBitmapSize.height()) / 2};
}

// Whether `screen` shows the bitmap at `at` on the desktop colour; the
// first pixel that does not, as words, else empty.
QString mismatch(const QImage& screen, QPoint at)
{
    // Comes before any pixel is read: a screenshot that failed is a null image and is reported
    // here as 0x0, and the points below are within bounds only for this size.
    if (screen.size() != kMonitor)
        return QStringLiteral("the screen is %1x%2").arg(screen.width()).arg(screen.height());
    const int right = kBitmapSize.width() - 1;
    const int bottom = kBitmapSize.height() - 1;
    QList<std::pair<QPoint, QRgb>> expected;
    // The four corners and the middle, each compared with the fixture's colour for the same place
    // in the bitmap.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom), QPoint(right / 2, bottom / 2)})
        expected.append({at + corner, wallpaperPixel(corner.x(), corner.y())});
    // The pixels diagonally just outside the bitmap, then the left end of the first row under the
    // bar and the last pixel of the screen. For a bitmap at (300,200) the first two are (299,199)
    // and (401,261). The bitmap must lie clear of the bar and the edges for these to be desktop.
    for (const QPoint plain : {at - QPoint(1, 1), at + QPoint(right + 1, bottom + 1), QPoint(0, kTopBarRows),
                               QPoint(kMonitor.width() - 1, kMonitor.height() - 1)})
        expected.append({plain, wallpaperDesktopColour});
    // Alpha is forced to opaque, so only red, green and blue of the screen count; the expected
    // colours must be opaque themselves to match. Bitmap points come first in the list, so they
    // are reported before the surroundings.
    for (const auto& [point, colour] : expected)
        if (QRgb seen = screen.pixel(point) | 0xFF000000; seen != colour)
            return QStringLiteral("(%1,%2) is #%3, not #%4")
                .arg(point.x())
                .arg(point.y())
                .arg(seen & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return {};
}

}  // namespace

// One private session and one shell serve all rows; starting them per row would be slow, so state
// such as the background setting carries over from one test to the next. Qt Test runs the slots in
// the order of declaration, which is what keeps the scaled shell away from the tests that need
// scale 1.
class GnomeShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void showsTheBitmapAtItsOrigin_data();
    void showsTheBitmapAtItsOrigin();
    // Last: it starts the shell again, scaled.
    void failsWhereTheShellScalesTheMonitor();

private:
    // Runs a short-lived program as the shell's user; its log, or nullopt
    // when it did not end in time.
    std::optional<QByteArray> runAsUser(const QString& program, const QStringList& args,
                                        const SessionEnvironment& env = {});
    [[nodiscard]] QString userPath(const QString& name) const;
    [[nodiscard]] QString readSetting(const QString& key) const;
    [[nodiscard]] QImage screenshot();
    void startSystemBus();
    void startShell(QSize monitor = kMonitor);
    void endShell();
    void scaleTheMonitor(const QString& scale);
    // kelvo-desktop for a WIN.INI that puts the bitmap at `origin`, as the
    // shell's user; what it said, or nullopt when it did not end in time.
    std::optional<QByteArray> runKelvoDesktop(QPoint origin);

    // Every process that runs as the shell's user is started through this, so it must outlive the
    // shell.
    std::unique_ptr<DesktopSession> session;
    SessionUser user;
    // Address the private bus printed; kept so that a restarted shell can be given the same bus.
    QString systemBus;
    // Process id, or -1 while no shell has been started.
    qint64 shell = -1;
    // Number of the shell's XWayland display, read from its log, or -1. It gives kelvo-desktop its
    // DISPLAY and endShell() the lock file to wait for.
    int xDisplay = -1;
    // Numbers the screenshot files, so that no two attempts share a name.
    int shots = 0;
    int windirs = 0;
};

std::optional<QByteArray> GnomeShellTest::runAsUser(const QString& program, const QStringList& args,
                                                    const SessionEnvironment& env)
{
    // A failed start gives nullopt too. The exit status is not looked at: a program that ends with
    // an error still returns its log, and the caller has to judge by that.
    const qint64 pid = session->startUnprivileged(program, args, env);
    if (pid < 0 || !DesktopSession::waitUntil([&] { return !session->isRunning(pid); }, kStartMs))
        return std::nullopt;
    return session->log(pid);
}

QString GnomeShellTest::userPath(const QString& name) const
{
    // Needs user to be set, which initTestCase() does before anything asks for a path.
    return session->userDir(user.uid) + QLatin1Char('/') + name;
}

void GnomeShellTest::startSystemBus()
{
    // The shell asks logind and others on the system bus; a private one
    // where nobody answers will do.
    const QString socket = userPath(QStringLiteral("runtime/system-bus"));
    // With --nofork the process started is the daemon itself, so its log can be followed by this
    // id; --print-address=1 puts the address on standard output, where the log picks it up.
    const qint64 bus = session->startUnprivileged(QStringLiteral("dbus-daemon"),
                                                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1"),
                                                   QStringLiteral("--address=unix:path=") + socket});
    QVERIFY2(bus > 0, qPrintable(session->errorString()));
    // The printed address is also the sign that the bus is ready for the shell to connect.
    QVERIFY2(DesktopSession::waitUntil([&] { return session->log(bus).contains("unix:path="); }, kStartMs),
             session->logs().constData());
    systemBus = QString::fromUtf8(session->log(bus).split('\n').first().trimmed());
}

void GnomeShellTest::startShell(QSize monitor)
{
    // Needs systemBus, so startSystemBus() goes first. The monitor is passed as text, "1280x800"
    // by default.
    shell = session->startUnprivileged(QStringLiteral("gnome-shell"),
                                       {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                                        QStringLiteral("--virtual-monitor"),
                                        QStringLiteral("%1x%2").arg(monitor.width()).arg(monitor.height())},
                                       {{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus},
                                        {QStringLiteral("DISPLAY"), QString()},
                                        {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
    QVERIFY2(shell > 0, qPrintable(session->errorString()));
    static const QRegularExpression xDisplayLine(QStringLiteral("Using public X11 display :(\\d+)"));
    // Both signs are awaited: the log line tells that startup is over, and the bus name must be
    // owned before the call below can reach the shell.
    QVERIFY2(DesktopSession::waitUntil(
                 [&] {
                     return session->log(shell).contains("GNOME Shell started") &&
                            QDBusConnection::sessionBus().interface()->isServiceRegistered(shellService);
                 },
                 kStartMs),
             session->log(shell).constData());
    // The display number is chosen at startup, so it is taken from the log: "Using public X11
    // display :1" gives 1.
    const QRegularExpressionMatch match = xDisplayLine.match(QString::fromUtf8(session->log(shell)));
    QVERIFY2(match.hasMatch(), session->log(shell).constData());
    xDisplay = match.captured(1).toInt();
    // It starts in the overview, which covers the wallpaper.
    QDBusMessage leave =
        QDBusMessage::createMethodCall(shellService, QStringLiteral("/org/gnome/Shell"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set takes interface, property and a variant; without QDBusVariant the value would
    // go out as a plain boolean and not fit the signature.
    leave << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
          << QVariant::fromValue(QDBusVariant(false));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(leave);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void GnomeShellTest::initTestCase()
{
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    const std::optional<SessionUser> unprivileged = DesktopSession::unprivilegedUser();
    QVERIFY(unprivileged);
    // Only root can switch to another user; otherwise the test's own user, already unprivileged,
    // runs the shell.
    user = ::geteuid() == 0 ? *unprivileged : SessionUser{::geteuid(), ::getegid()};
    // dconf as the shell's user, so that the shell reads the database it writes.
    const qint64 dconf = session->startUnprivileged(QStringLiteral("/usr/libexec/dconf-service"));
    QVERIFY2(dconf > 0, qPrintable(session->errorString()));
    QVERIFY2(
        DesktopSession::waitUntil(
            [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered("ca.desrt.dconf"); }, kStartMs),
        session->logs().constData());
    // Written before the shell starts, so that it comes up with them. Each entry is schema, key
    // and value, as in "gsettings set org.gnome.desktop.session idle-delay 0".
    for (const QStringList& setting : quietShell)
        QVERIFY(runAsUser(QStringLiteral("gsettings"), QStringList{QStringLiteral("set")} + setting));
    startSystemBus();
    startShell();
}

void GnomeShellTest::cleanup()
{
    // Runs after each data row, so the logs are printed next to the row that failed.
    if (QTest::currentTestFailed())
        qInfo().noquote() << session->logs();
}

void GnomeShellTest::endShell()
{
    // Its XWayland's lock files must go with it.
    if (shell > 0)
        session->end(shell);
    // Together with the reset of xDisplay this makes a second call do nothing, so
    // cleanupTestCase() can call it whether or not a shell is up.
    shell = -1;
    if (xDisplay >= 0) {
        // An X server on display 1 holds /tmp/.X1-lock and removes it as it exits, so a vanished
        // file means XWayland has ended as well as the shell.
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(xDisplay);
        QVERIFY2(DesktopSession::waitUntil([&] { return !QFile::exists(lock); }, kStartMs), qPrintable(lock));
    }
    xDisplay = -1;
}

void GnomeShellTest::cleanupTestCase()
{
    // The shell first.
    endShell();
    session.reset();
}

// The monitor's configuration as the shell's display settings would apply it.
void GnomeShellTest::scaleTheMonitor(const QString& scale)
{
    // Two calls: the first reads the serial, connector and mode that the second has to name. The
    // shell must be up, as it answers both.
    const QString config = QStringLiteral("org.gnome.Mutter.DisplayConfig");
    const QStringList call{QStringLiteral("call"),          QStringLiteral("--session"),
                           QStringLiteral("--dest"),        config,
                           QStringLiteral("--object-path"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                           QStringLiteral("--method")};
    QProcess state;
    state.start(QStringLiteral("gdbus"), call + QStringList{config + QStringLiteral(".GetCurrentState")});
    QVERIFY(state.waitForFinished(kStartMs));
    // Captures the serial, the first monitor's connector and its first listed mode. A reply
    // beginning "(uint32 2, [(('Meta-0', ..." gives 2 and Meta-0; the lazy match then stops at the
    // first list that opens with a quoted name.
    static const QRegularExpression serialAndMode(
        QStringLiteral(R"(^\(uint32 (\d+), \[\(\('([^']+)'.*?\[\('([^']+)')"));
    const QRegularExpressionMatch match = serialAndMode.match(QString::fromUtf8(state.readAllStandardOutput()));
    QVERIFY(match.hasMatch());
    QProcess apply;
    // The serial ties the change to the state just read; the shell refuses one that is out of
    // date. The empty dictionaries carry their type, @a{sv}, because an empty one has none that
    // could be inferred.
    apply.start(QStringLiteral("gdbus"),
                call + QStringList{config + QStringLiteral(".ApplyMonitorsConfig"), match.captured(1),
                                   QStringLiteral("1"),
                                   QStringLiteral("[(0, 0, %1, 0, true, [('%2', '%3', @a{sv} {})])]")
                                       .arg(scale, match.captured(2), match.captured(3)),
                                   QStringLiteral("@a{sv} {}")});
    QVERIFY(apply.waitForFinished(kStartMs));
    // gdbus ends with a non-zero status when the call is refused and writes the reason to standard
    // error.
    QVERIFY2(apply.exitCode() == 0, apply.readAllStandardError().constData());
}

QString GnomeShellTest::readSetting(const QString& key) const
{
    // Runs as the test's own user, but with the configuration and runtime directories of the
    // shell's user, so that it reads the database kelvo-desktop and the shell use.
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), userPath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), userPath(QStringLiteral("runtime")));
    QProcess gsettings;
    gsettings.setProcessEnvironment(env);
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
    gsettings.waitForFinished();
    // gsettings prints strings in their quotes and only the line end is trimmed, so callers
    // compare with 'centered', quotes included. If it could not run, the result is empty.
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

QImage GnomeShellTest::screenshot()
{
    // In the user's home, because gnome-screenshot writes the file as that user.
    const QString path = userPath(QStringLiteral("home/screen-%1.png").arg(++shots));
    if (!runAsUser(QStringLiteral("gnome-screenshot"), {QStringLiteral("-f"), path},
                   {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")}}))
        return {};
    // The constructor reads the whole file, so it can be removed at once. A missing file gives a
    // null image, which mismatch() reports as 0x0.
    QImage screen(path);
    QFile::remove(path);
    return screen;
}

void GnomeShellTest::showsTheBitmapAtItsOrigin_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("at 300,200, below the top bar") << QPoint(300, 200);
    // Zero on both axes asks for centring; placed() turns it into (589,369).
    QTest::newRow("centred") << QPoint(0, 0);
}

std::optional<QByteArray> GnomeShellTest::runKelvoDesktop(QPoint origin)
{
    // A Windows directory the shell's user can read.
    const QString windir = userPath(QStringLiteral("windows-%1").arg(++windirs));
    // The test creates the directory, perhaps as root, and its umask could shut the shell's user
    // out; the mode is therefore set explicitly.
    if (!QDir().mkpath(windir) || ::chmod(QFile::encodeName(windir).constData(), 0755) != 0)
        return std::nullopt;
    const QString bitmap = windir + QStringLiteral("/paper.bmp");
    writeBytes(bitmap, wallpaperBitmap(kBitmapSize));
    // The Wallpaper line is slipped in right behind the section header. The replacement looks for
    // "[Desktop]" with its CRLF; the fixture must contain exactly that, or the file names no
    // bitmap.
    writeBytes(windir + QStringLiteral("/WIN.INI"),
               wallpaperWinIni(origin, 0).replace("[Desktop]\r\n",
                                                  "[Desktop]\r\nWallpaper=" + QFile::encodeName(bitmap) + "\r\n"));
    // The name ends in a part that differs from shell to shell, hence the pattern; QDir::Hidden is
    // needed because it begins with a dot.
    const QStringList auths =
        QDir(userPath(QStringLiteral("runtime")))
            .entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden, QDir::Time);
    if (auths.isEmpty())  // the newest first: the shell's XWayland now
        return std::nullopt;
    // Both displays of the shell are offered, but xcb makes Qt connect through XWayland, which
    // needs the display number and authority file of the running shell.
    return runAsUser(QStringLiteral(KELVO_DESKTOP), {},
                     {{QStringLiteral("KELVO_WINDIR"), windir},
                      {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")},
                      {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")},
                      {QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(xDisplay)},
                      {QStringLiteral("XAUTHORITY"), userPath(QStringLiteral("runtime/") + auths.first())},
                      {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}});
}

void GnomeShellTest::showsTheBitmapAtItsOrigin()
{
    QFETCH(QPoint, origin);

    const std::optional<QByteArray> said = runKelvoDesktop(origin);
    QVERIFY(said);
    // Its messages start with its name, so that prefix anywhere in the output counts as a
    // complaint.
    QVERIFY2(!said->contains("kelvo-desktop:"), said->constData());
    // Checked before the screen, so that a setting that was not written is told apart from one the
    // shell did not draw. Only the fixed part of the path is compared.
    QVERIFY(readSetting(QStringLiteral("picture-uri")).contains(QStringLiteral("/kelvo/wallpaper/kelvo-gnome-")));
    QCOMPARE(readSetting(QStringLiteral("picture-options")), QStringLiteral("'centered'"));

    // The shell fades the new background in: look until it has.
    QString last;
    // Each try takes a new screenshot; last keeps the first wrong pixel of the latest one for the
    // failure message.
    const bool shown = DesktopSession::waitUntil(
        [&] {
            last = mismatch(screenshot(), placed(origin));
            return last.isEmpty();
        },
        kStartMs);
    QVERIFY2(shown, qPrintable(last));
}

// At scale 2 the shell draws a centred picture at half its size, on the
// device pixels as on the logical ones: no picture is shown 1:1, and the
// setting stays as it was.
void GnomeShellTest::failsWhereTheShellScalesTheMonitor()
{
    endShell();
    // 2560x1600 device pixels at scale 2 make 1280x800 logical ones, the same desktop size as in
    // the other tests.
    startShell(kMonitor * 2);
    scaleTheMonitor(QStringLiteral("2.0"));
    // Whatever earlier rows left behind; comparing with it, not with a fixed value, lets this test
    // also run on its own.
    const QString before = readSetting(QStringLiteral("picture-uri"));

    const std::optional<QByteArray> said = runKelvoDesktop(QPoint(300, 200));
    QVERIFY(said);
    // Meta-0 is the connector name of the headless shell's virtual monitor, and 1/2 follows from
    // scale 2.
    QVERIFY2(said->contains("kelvo-desktop: gnome: the monitor Meta-0 is scaled by 2, at which the picture is drawn "
                            "at 1/2 of its size"),
             said->constData());
    QCOMPARE(readSetting(QStringLiteral("picture-uri")), before);
}

QTEST_MAIN(GnomeShellTest)
#include "tst_gnomeshell.moc"
