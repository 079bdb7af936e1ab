// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wallpaper on XFCE's real xfdesktop, started by the suite on its own
// display and session bus under xfwm4: the settings read back with
// xfconf-query, XFCE's own tool, and the pixels xfdesktop puts on the screen.
// What every desktop does is tst_desktopcontract's; here, what XFCE alone
// does: every workspace, the root pixmap beside xfdesktop's, an
// administrator's lock, monitor names, and xfconfd ending as it writes. Run
// on a display with two monitors of different sizes, the suite also checks
// that each monitor shows its own part of the desktop.

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/readbackhook.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11desktopwindow.h"
#include "platform/desktop/xfcerow.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

constexpr QSize bitmapSize(100, 60);

// A system-wide Xfconf file that locks the last-image of workspace7 on the
// monitor `monitorName` for this user, as an administrator's kiosk settings
// would; nothing else in the channel is locked or given a value.
QByteArray lockedLastImage(const QString& monitorName)
{
    const passwd* user = getpwuid(geteuid());
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitor%1" type="empty">
        <property name="workspace7" type="empty">
          <property name="last-image" type="empty" locked="%2"/>
        </property>
      </property>
    </property>
  </property>
</channel>
)")
        .arg(monitorName, QString::fromLocal8Bit(user ? user->pw_name : "root"))
        .toUtf8();
}

// The bitmap's corners at `origin` and the desktop colour just outside them,
// where a monitor shows them.
QList<Sample> samplesAt(QPoint origin)
{
    QRegion monitors;
    for (const Monitor& monitor : x11Monitors())
        monitors += monitor.geometry;
    return bitmapSamples(origin, bitmapSize, monitors);
}

// Waits until the screen shows every sample.
void verifyScreen(const QList<Sample>& samples)
{
    const QString mismatch = screenMismatch(samples, 15000);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Empty when the pixmap ESETROOT_PMAP_ID names shows the samples: the root
// pixmap that transparent terminals and compositors read. xfdesktop sets
// only _XROOTPMAP_ID; this one is Kelvo's alone.
QString rootPixmapMismatch(const QList<Sample>& samples)
{
    const QRect screen(QPoint(0, 0), grabScreen().size());
    return samplesMismatch(grabPixmap(rootPixmapNamed("ESETROOT_PMAP_ID"), screen), samples);
}

// Tells xfwm4 to keep `count` workspaces and waits until it shows them.
bool setWorkspaceCount(int count)
{
    QProcess::execute(QStringLiteral("xfconf-query"),
                      {QStringLiteral("-c"), QStringLiteral("xfwm4"), QStringLiteral("-p"),
                       QStringLiteral("/general/workspace_count"), QStringLiteral("-s"), QString::number(count)});
    return DesktopSession::waitUntil([count] { return x11WorkspaceCount() == count; }, 10000);
}

// The workspace numbers the channel's listing holds properties for.
QList<qint64> listedWorkspaces(const QString& listing)
{
    static const QRegularExpression workspace(QStringLiteral("/workspace(\\d+)/"));
    QList<qint64> numbers;
    for (auto it = workspace.globalMatch(listing); it.hasNext();)
        numbers.append(it.next().captured(1).toLongLong());
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

}  // namespace

class XfceDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsThePictureOnEveryWorkspace_data();
    void showsThePictureOnEveryWorkspace();
    void eachMonitorShowsItsOwnPart();
    void restoresWhatItChangedWhenXfconfRefusesOne();
    void refusesAMonitorXfdesktopDoesNotShow();
    void twoAppliesAtOnceLeaveWhatTheDesktopNames();
    void leavesStaleWorkspaceKeysAlone_data();
    void leavesStaleWorkspaceKeysAlone();
    void keepsTheSettingXfconfdWroteAsItEnded();

private:
    [[nodiscard]] Result<> apply(QPoint origin);
    [[nodiscard]] QString storeDir() const { return session->dataHome() + QStringLiteral("/kelvo/wallpaper"); }
    [[nodiscard]] QStringList storedFiles() const;
    // Every workspace of `monitor` shows `path` centred on the desktop colour.
    static void verifySetting(const Monitor& monitor, const QString& path);

    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<TemporaryWindowsDir> windir;
    QString bitmapPath;
};

void XfceDesktopTest::initTestCase()
{
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    // xfconfd reads the lock from a system configuration of the session's own.
    const QString systemConfig = session->path() + QStringLiteral("/system-config");
    const QString channels = systemConfig + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
    QVERIFY(QDir().mkpath(channels));
    writeBytes(channels + QStringLiteral("/xfce4-desktop.xml"), lockedLastImage(x11Monitors().first().name));
    const Result<> up =
        startXfce(*session, {{QStringLiteral("XDG_CONFIG_DIRS"), systemConfig + QStringLiteral(":/etc/xdg")}});
    QVERIFY2(up, qPrintable(up.error_or(QString())));
}

void XfceDesktopTest::init()
{
    windir = std::make_unique<TemporaryWindowsDir>();
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(bitmapSize));
}

void XfceDesktopTest::cleanup()
{
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    windir.reset();
}

Result<> XfceDesktopTest::apply(QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    return setDesktopWallpaper(bitmapPath, 0);
}

QStringList XfceDesktopTest::storedFiles() const
{
    QStringList files;
    for (const QString& name : QDir(storeDir()).entryList(QDir::Files, QDir::Name))
        files.append(storeDir() + QLatin1Char('/') + name);
    return files;
}

void XfceDesktopTest::verifySetting(const Monitor& monitor, const QString& path)
{
    const QString mismatch = xfceBackdropMismatch(monitor, path);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void XfceDesktopTest::showsThePictureOnEveryWorkspace_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QByteArray>("sessionName");
    QTest::addColumn<bool>("png");  // the same pixels as a PNG rather than a bitmap
    QTest::newRow("found by its desktop window") << QPoint(300, 200) << QByteArray() << false;
    QTest::newRow("a PNG at 120,80") << QPoint(120, 80) << QByteArray("XFCE") << true;
}

void XfceDesktopTest::showsThePictureOnEveryWorkspace()
{
    QFETCH(QPoint, origin);
    QFETCH(QByteArray, sessionName);
    QFETCH(bool, png);
    const QList<Monitor> monitors = x11Monitors();
    if (monitors.size() != 1)
        QSKIP("needs a display with one monitor");
    if (png) {
        bitmapPath = windir->filePath(QStringLiteral("paper.png"));
        writeBytes(bitmapPath, wallpaperPng(bitmapSize));
    }
    if (!sessionName.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", sessionName);
    const QRect screen = monitors.first().geometry;
    const QPoint shownAt =
        origin.isNull() ? QPoint((screen.width() - bitmapSize.width()) / 2, (screen.height() - bitmapSize.height()) / 2)
                        : origin;

    const Result<> result = apply(origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const QStringList files = storedFiles();
    QCOMPARE(files.size(), 1);
    verifySetting(monitors.first(), files.first());
    const QList<Sample> samples = samplesAt(shownAt);
    verifyScreen(samples);
    const QString onRoot = rootPixmapMismatch(samples);
    QVERIFY2(onRoot.isEmpty(), qPrintable(onRoot));
}

void XfceDesktopTest::eachMonitorShowsItsOwnPart()
{
    const QList<Monitor> monitors = x11Monitors();
    if (monitors.size() != 2 || monitors[0].geometry.size() == monitors[1].geometry.size())
        QSKIP("needs a display with two monitors of different sizes (tst_xfcedesktop_twomonitors)");
    const Monitor& left = monitors[0].geometry.x() == 0 ? monitors[0] : monitors[1];
    const Monitor& right = &left == &monitors[0] ? monitors[1] : monitors[0];
    // The bitmap straddles the edge between the two monitors.
    const QPoint origin(right.geometry.x() - 30, 100);
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");

    const Result<> result = apply(origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    QCOMPARE(storedFiles().size(), 2);
    QVERIFY(xfceLastImage(left) != xfceLastImage(right));
    for (const Monitor* monitor : {&left, &right}) {
        QVERIFY(storedFiles().contains(xfceLastImage(*monitor)));
        verifySetting(*monitor, xfceLastImage(*monitor));
    }
    QList<Sample> samples = samplesAt(origin);
    samples += {{right.geometry.topLeft() - QPoint(1, -100), wallpaperPixel(29, 0)},
                {right.geometry.topLeft() + QPoint(0, 100), wallpaperPixel(30, 0)},
                {left.geometry.bottomRight(), wallpaperDesktopColour},
                {right.geometry.bottomRight(), wallpaperDesktopColour}};
    verifyScreen(samples);
}

void XfceDesktopTest::restoresWhatItChangedWhenXfconfRefusesOne()
{
    const QString channel = QStringLiteral("xfce4-desktop");
    const Monitor monitor = x11Monitors().first();
    qputenv("KELVO_DESKTOP", "xfce");
    // Seven workspaces that show the picture, then an eighth, whose
    // backdrop's last-image is locked: every other property is set before
    // that one is refused.
    const int workspaceCount = x11WorkspaceCount();
    QVERIFY(setWorkspaceCount(7));
    // xfdesktop gives the new workspaces backdrops of its own as it sees
    // them, and may overwrite the first settings made there.
    Result<> result;
    (void)DesktopSession::waitUntil([&] { return (result = apply(QPoint(20, 20))).has_value(); }, 15000);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QVERIFY(setWorkspaceCount(8));
    const QString workspace7 = xfceMonitorBase(monitor) + QStringLiteral("workspace7");
    QProcess::execute(QStringLiteral("xfconf-query"),
                      {QStringLiteral("-c"), channel, QStringLiteral("-p"), workspace7 + QStringLiteral("/image-style"),
                       QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                       QStringLiteral("5")});
    const QString before = xfconfListing(channel);
    QVERIFY(before.contains(workspace7));
    const QStringList files = storedFiles();

    result = apply(QPoint(70, 70));
    QProcess::execute(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-p"), workspace7,
                                                       QStringLiteral("-r"), QStringLiteral("-R")});
    QVERIFY(setWorkspaceCount(workspaceCount));

    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QLatin1String("xfce: ")), qPrintable(result.error_or(QString())));
    QVERIFY2(result.error().contains(workspace7 + QStringLiteral("/last-image")),
             qPrintable(result.error_or(QString())));
    QCOMPARE(storedFiles(), files);
    QCOMPARE(xfconfListing(channel).replace(QRegularExpression(QStringLiteral(".*workspace7.*\n")), QString()),
             QString(before).replace(QRegularExpression(QStringLiteral(".*workspace7.*\n")), QString()));
    verifyScreen(samplesAt(QPoint(20, 20)));
}

// RandR can name a monitor other than its output; GTK, and so xfdesktop,
// goes by the output's name, and a backdrop set under the other name would
// never be shown.
void XfceDesktopTest::refusesAMonitorXfdesktopDoesNotShow()
{
    const QString channel = QStringLiteral("xfce4-desktop");
    const QString output = x11Monitors().first().name;
    const QString renamed = QStringLiteral("Kelvo-renamed");
    qputenv("KELVO_DESKTOP", "xfce");
    Result<> result = apply(QPoint(20, 20));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const QString before = xfconfListing(channel);
    const QStringList files = storedFiles();

    QCOMPARE(QProcess::execute(QStringLiteral("xrandr"),
                               {QStringLiteral("--setmonitor"), renamed, QStringLiteral("auto"), output}),
             0);
    const bool seen = DesktopSession::waitUntil([&] { return x11Monitors().first().name == renamed; }, 5000);
    if (seen)
        result = apply(QPoint(70, 70));
    QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), renamed});
    QVERIFY(DesktopSession::waitUntil([&] { return x11Monitors().first().name == output; }, 5000));

    QVERIFY(seen);
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QLatin1String("xfce: ")), qPrintable(result.error_or(QString())));
    QVERIFY2(result.error().contains(renamed) && result.error().contains(output),
             qPrintable(result.error_or(QString())));
    QCOMPARE(xfconfListing(channel), before);
    QCOMPARE(storedFiles(), files);
}

// Two kelvo-desktop runs at once, many times over: each pair leaves the
// store holding the picture xfdesktop names for every monitor, and only it.
void XfceDesktopTest::twoAppliesAtOnceLeaveWhatTheDesktopNames()
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIniNaming(bitmapPath, QPoint(40, 30)));
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("KELVO_DESKTOP"), QStringLiteral("xfce"));
    env.insert(QStringLiteral("KELVO_WINDIR"), windir->path());
    const QList<Monitor> monitors = x11Monitors();
    constexpr int pairs = 30;
    for (int pair = 0; pair < pairs; ++pair) {
        const QString failed = DesktopSession::runTogether(QStringLiteral(KELVO_DESKTOP), env, 2);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QStringList named;
        for (const Monitor& monitor : monitors)
            named.append(xfconfQuery(QStringLiteral("xfce4-desktop"),
                                     xfceMonitorBase(monitor) + QStringLiteral("workspace0/last-image")));
        named.sort();
        QVERIFY2(storedFiles() == named,
                 qPrintable(QStringLiteral("pair %1: the desktop names %2, the store holds %3")
                                .arg(pair)
                                .arg(named.join(QLatin1Char(' ')), storedFiles().join(QLatin1Char(' ')))));
    }
}

void XfceDesktopTest::leavesStaleWorkspaceKeysAlone_data()
{
    QTest::addColumn<int>("stale");
    QTest::newRow("workspace 1000000") << 1000000;
    QTest::newRow("workspace 2147483646") << 2147483646;
}

// A backdrop kept for a workspace the window manager does not have, however
// large its number, is left as it is: only the workspaces there are get the
// picture, and xfconfd's file stays small.
void XfceDesktopTest::leavesStaleWorkspaceKeysAlone()
{
    QFETCH(int, stale);
    const QString channel = QStringLiteral("xfce4-desktop");
    const Monitor monitor = x11Monitors().first();
    const QString staleBase = xfceMonitorBase(monitor) + QStringLiteral("workspace%1").arg(stale);
    QProcess::execute(QStringLiteral("xfconf-query"),
                      {QStringLiteral("-c"), channel, QStringLiteral("-p"), staleBase + QStringLiteral("/image-style"),
                       QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                       QStringLiteral("5")});
    const QString before = xfconfListing(channel);
    QVERIFY(before.contains(staleBase + QStringLiteral("/image-style")));
    qputenv("KELVO_DESKTOP", "xfce");

    const Result<> result = apply(QPoint(20, 20));
    const QString listing = xfconfListing(channel);
    // xfconfd writes its file as it ends; the bus starts it again when asked.
    const bool written = endXfconfd(SIGTERM);
    const QString held = xfconfQuery(channel, staleBase + QStringLiteral("/image-style"));
    QProcess::execute(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-p"), staleBase,
                                                       QStringLiteral("-r"), QStringLiteral("-R")});

    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QCOMPARE(held, QStringLiteral("5"));
    QList<qint64> expected = listedWorkspaces(before);
    for (int n = 0; n < x11WorkspaceCount(); ++n)
        expected.append(n);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(listedWorkspaces(listing), expected);
    QVERIFY(written);
    const QFileInfo file(session->configHome() + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"));
    QVERIFY2(file.exists() && file.size() < 64 * 1024, qPrintable(QString::number(file.size())));
    verifySetting(monitor, storedFiles().first());
}

// Last: the xfconfd left is the one the bus started, without the lock.
// xfconfd writes its channels to disk when told to end, and only then (or
// long after a change): the bus starts it again for the read-back, from what
// it wrote, and the apply holds. Killed, it writes nothing: the contract's case.
void XfceDesktopTest::keepsTheSettingXfconfdWroteAsItEnded()
{
    qputenv("KELVO_DESKTOP", "xfce");
    Result<> result = apply(QPoint(20, 20));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const QStringList files = storedFiles();
    ReadBackHook hook([] { QVERIFY(endXfconfd(SIGTERM)); });

    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(QPoint(70, 70), 0));
    result = setDesktopWallpaper(bitmapPath, SPIF_UPDATEINIFILE);

    QCOMPARE(hook.told, QStringList{QStringLiteral("xfce")});
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    QVERIFY(readBytes(windir->filePath(QStringLiteral("WIN.INI"))).contains("\nWallpaper="));
    QVERIFY(!storedFiles().contains(files.first()));
    verifySetting(x11Monitors().first(), storedFiles().first());
}

QTEST_MAIN(XfceDesktopTest)
#include "tst_xfcedesktop.moc"
