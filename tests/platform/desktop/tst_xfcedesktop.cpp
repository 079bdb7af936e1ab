// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wallpaper on XFCE's real xfdesktop, started by the suite on its own
// display and session bus under xfwm4: the settings read back with
// xfconf-query, XFCE's own tool, and the pixels xfdesktop puts on the screen.
// Run on a display with two monitors of different sizes, the suite also
// checks that each monitor shows its own part of the desktop.

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/readbackhook.h"
#include "platform/desktop/sessionbus.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11desktopwindow.h"
#include "platform/desktop/xfcerow.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr QSize bitmapSize(100, 60);

// xfconf-query's listing of an array: a header line, then one item a line.
QList<double> xfconfArray(const QString& channel, const QString& property)
{
    QStringList lines = xfconfQuery(channel, property).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<double> items;
    if (lines.isEmpty() || !lines.takeFirst().startsWith(QLatin1String("Value is an array")))
        return items;
    for (const QString& line : lines)
        items.append(line.toDouble());
    return items;
}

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

QString describe(QPoint p, QRgb rgb)
{
    return QStringLiteral("(%1,%2) #%3").arg(p.x()).arg(p.y()).arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

struct Sample {
    QPoint point;
    QRgb rgb;
};

// The bitmap's corners at `origin` and the desktop colour just outside them.
QList<Sample> bitmapSamples(QPoint origin)
{
    const QPoint last = origin + QPoint(bitmapSize.width() - 1, bitmapSize.height() - 1);
    return {{origin, wallpaperPixel(0, 0)},
            {last, wallpaperPixel(bitmapSize.width() - 1, bitmapSize.height() - 1)},
            {{last.x(), origin.y()}, wallpaperPixel(bitmapSize.width() - 1, 0)},
            {origin - QPoint(1, 0), wallpaperDesktopColour},
            {last + QPoint(1, 0), wallpaperDesktopColour},
            {last + QPoint(0, 1), wallpaperDesktopColour}};
}

QStringList described(const QList<Sample>& samples, const QImage* screen)
{
    QStringList out;
    for (const Sample& s : samples)
        out.append(describe(s.point, screen ? screen->pixel(s.point) : s.rgb));
    return out;
}

// Waits until the screen shows every sample, then compares them for the log.
void verifyScreen(const QList<Sample>& samples)
{
    const auto shows = [&](const QImage& screen) { return described(samples, &screen) == described(samples, nullptr); };
    (void)waitForScreen(shows, 15000);
    const QImage screen = grabScreen();
    QVERIFY(!screen.isNull());
    QCOMPARE(described(samples, &screen), described(samples, nullptr));
}

// The samples as the pixmap that ESETROOT_PMAP_ID names shows them: the root
// pixmap that transparent terminals and compositors read. xfdesktop sets
// only _XROOTPMAP_ID; this one is Kelvo's alone.
QStringList describedOnRootPixmap(const QList<Sample>& samples)
{
    const unsigned long pixmap = rootPixmapNamed("ESETROOT_PMAP_ID");
    QStringList out;
    for (const Sample& s : samples) {
        const QImage pixel = grabPixmap(pixmap, QRect(s.point, QSize(1, 1)));
        if (pixel.isNull())
            return {};
        out.append(describe(s.point, pixel.pixel(0, 0)));
    }
    return out;
}

QString monitorBase(const Monitor& monitor)
{
    return QStringLiteral("/backdrop/screen0/monitor%1/").arg(monitor.name);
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
    void aSecondApplyRemovesTheFirstFiles();
    void failsWithoutTheBusAndLeavesAllAsItWas();
    void restoresWhatItChangedWhenXfconfRefusesOne();
    void refusesAMonitorXfdesktopDoesNotShow();
    void endsXfconfdBeforeTheReadBack_data();
    void endsXfconfdBeforeTheReadBack();

private:
    [[nodiscard]] Result<> apply(QPoint origin);
    [[nodiscard]] QString storeDir() const { return session->dataHome() + QStringLiteral("/kelvo/wallpaper"); }
    [[nodiscard]] QStringList storedFiles() const;
    [[nodiscard]] int workspaceCount() const;
    // Every workspace of `monitor` shows `path` centred on the desktop colour.
    void verifySetting(const Monitor& monitor, const QString& path) const;
    [[nodiscard]] QString lastImage(const Monitor& monitor) const;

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

int XfceDesktopTest::workspaceCount() const
{
    return xfconfQuery(QStringLiteral("xfwm4"), QStringLiteral("/general/workspace_count")).toInt();
}

QString XfceDesktopTest::lastImage(const Monitor& monitor) const
{
    return xfconfQuery(QStringLiteral("xfce4-desktop"), monitorBase(monitor) + QStringLiteral("workspace0/last-image"));
}

void XfceDesktopTest::verifySetting(const Monitor& monitor, const QString& path) const
{
    const QString channel = QStringLiteral("xfce4-desktop");
    const QList<double> colour{0.0, 128 / 255.0, 128 / 255.0, 1.0};
    QVERIFY(workspaceCount() > 1);
    for (int n = 0; n < workspaceCount(); ++n) {
        const QString base = monitorBase(monitor) + QStringLiteral("workspace%1/").arg(n);
        QCOMPARE(xfconfQuery(channel, base + QStringLiteral("last-image")), path);
        QCOMPARE(xfconfQuery(channel, base + QStringLiteral("image-style")), QStringLiteral("1"));
        QCOMPARE(xfconfQuery(channel, base + QStringLiteral("color-style")), QStringLiteral("0"));
        const QList<double> rgba = xfconfArray(channel, base + QStringLiteral("rgba1"));
        QCOMPARE(rgba.size(), colour.size());
        for (int i = 0; i < rgba.size(); ++i)
            QVERIFY2(qAbs(rgba[i] - colour[i]) < 1e-5, qPrintable(base));
    }
    QImageReader picture(path);
    QCOMPARE(picture.format(), QByteArray("png"));
    QCOMPARE(picture.size(), monitor.geometry.size());
}

void XfceDesktopTest::showsThePictureOnEveryWorkspace_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<bool>("png");  // the same pixels as a PNG rather than a bitmap
    QTest::newRow("at 300,200, XFCE session") << QPoint(300, 200) << QByteArray("XFCE") << false;
    QTest::newRow("centred, XFCE session") << QPoint(0, 0) << QByteArray("XFCE") << false;
    QTest::newRow("found by its desktop window") << QPoint(300, 200) << QByteArray() << false;
    QTest::newRow("a PNG at 120,80") << QPoint(120, 80) << QByteArray("XFCE") << true;
}

void XfceDesktopTest::showsThePictureOnEveryWorkspace()
{
    QFETCH(QPoint, origin);
    QFETCH(QByteArray, session);
    QFETCH(bool, png);
    const QList<Monitor> monitors = x11Monitors();
    if (monitors.size() != 1)
        QSKIP("needs a display with one monitor");
    if (png) {
        bitmapPath = windir->filePath(QStringLiteral("paper.png"));
        writeBytes(bitmapPath, wallpaperPng(bitmapSize));
    }
    if (!session.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", session);
    const QRect screen = monitors.first().geometry;
    const QPoint shownAt =
        origin.isNull() ? QPoint((screen.width() - bitmapSize.width()) / 2, (screen.height() - bitmapSize.height()) / 2)
                        : origin;

    const Result<> result = apply(origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const QStringList files = storedFiles();
    QCOMPARE(files.size(), 1);
    verifySetting(monitors.first(), files.first());
    QList<Sample> samples = bitmapSamples(shownAt);
    samples += {{screen.topLeft(), wallpaperDesktopColour}, {screen.bottomRight(), wallpaperDesktopColour}};
    verifyScreen(samples);
    QCOMPARE(describedOnRootPixmap(samples), described(samples, nullptr));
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
    QVERIFY(lastImage(left) != lastImage(right));
    for (const Monitor* monitor : {&left, &right}) {
        QVERIFY(storedFiles().contains(lastImage(*monitor)));
        verifySetting(*monitor, lastImage(*monitor));
    }
    QList<Sample> samples = bitmapSamples(origin);
    samples += {{right.geometry.topLeft() - QPoint(1, -100), wallpaperPixel(29, 0)},
                {right.geometry.topLeft() + QPoint(0, 100), wallpaperPixel(30, 0)},
                {left.geometry.bottomRight(), wallpaperDesktopColour},
                {right.geometry.bottomRight(), wallpaperDesktopColour}};
    verifyScreen(samples);
}

void XfceDesktopTest::aSecondApplyRemovesTheFirstFiles()
{
    const Monitor monitor = x11Monitors().first();
    qputenv("KELVO_DESKTOP", "xfce");
    Result<> result = apply(QPoint(10, 10));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const QString first = lastImage(monitor);
    QVERIFY(QFile::exists(first));

    result = apply(QPoint(40, 40));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const QString second = lastImage(monitor);
    QVERIFY(second != first);
    QVERIFY(!QFile::exists(first));
    QVERIFY(storedFiles().contains(second));
    QCOMPARE(storedFiles().size(), int(x11Monitors().size()));
    verifyScreen(bitmapSamples(QPoint(40, 40)));
}

void XfceDesktopTest::failsWithoutTheBusAndLeavesAllAsItWas()
{
    qputenv("KELVO_DESKTOP", "xfce");
    Result<> result = apply(QPoint(20, 20));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const Monitor monitor = x11Monitors().first();
    const QString shown = lastImage(monitor);
    const QStringList before = storedFiles();

    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(session->path()) + "/no-bus-here");
    result = apply(QPoint(70, 70));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QLatin1String("xfce: ")), qPrintable(result.error_or(QString())));
    QVERIFY2(result.error().contains(QLatin1String("bus")), qPrintable(result.error_or(QString())));
    QCOMPARE(storedFiles(), before);
    QCOMPARE(lastImage(monitor), shown);
    verifySetting(monitor, shown);
    verifyScreen(bitmapSamples(QPoint(20, 20)));
}

void XfceDesktopTest::restoresWhatItChangedWhenXfconfRefusesOne()
{
    const QString channel = QStringLiteral("xfce4-desktop");
    const Monitor monitor = x11Monitors().first();
    qputenv("KELVO_DESKTOP", "xfce");
    Result<> result = apply(QPoint(20, 20));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    // A backdrop kept for an eighth workspace, whose last-image is locked:
    // every other property is set before that one is refused.
    const QString workspace7 = monitorBase(monitor) + QStringLiteral("workspace7");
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

    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QLatin1String("xfce: ")), qPrintable(result.error_or(QString())));
    QVERIFY2(result.error().contains(workspace7 + QStringLiteral("/last-image")),
             qPrintable(result.error_or(QString())));
    QCOMPARE(storedFiles(), files);
    QCOMPARE(xfconfListing(channel).replace(QRegularExpression(QStringLiteral(".*workspace7.*\n")), QString()),
             QString(before).replace(QRegularExpression(QStringLiteral(".*workspace7.*\n")), QString()));
    verifyScreen(bitmapSamples(QPoint(20, 20)));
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

void XfceDesktopTest::endsXfconfdBeforeTheReadBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("kept");
    // xfconfd writes its channels to disk when told to end, and only then
    // (or long after a change): the bus starts it again for the read-back,
    // from what it wrote.
    QTest::newRow("terminated: it wrote the setting") << SIGTERM << true;
    QTest::newRow("killed: the setting is lost") << SIGKILL << false;
}

// Last: the xfconfd left is the one the bus started, without the lock.
void XfceDesktopTest::endsXfconfdBeforeTheReadBack()
{
    QFETCH(int, signal);
    QFETCH(bool, kept);
    qputenv("KELVO_DESKTOP", "xfce");
    Result<> result = apply(QPoint(20, 20));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const QStringList files = storedFiles();
    const Monitor monitor = x11Monitors().first();
    ReadBackHook hook([&] { QVERIFY(endXfconfd(signal)); });

    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(QPoint(70, 70), 0));
    result = setDesktopWallpaper(bitmapPath, SPIF_UPDATEINIFILE);

    QCOMPARE(hook.told, QStringList{QStringLiteral("xfce")});
    const bool wallpaperWritten = readBytes(windir->filePath(QStringLiteral("WIN.INI"))).contains("\nWallpaper=");
    if (kept) {
        QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
        QVERIFY(wallpaperWritten);
        QVERIFY(!storedFiles().contains(files.first()));
        verifySetting(monitor, storedFiles().first());
        return;
    }
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QLatin1String("xfce: Xfconf did not keep ")),
             qPrintable(result.error_or(QString())));
    QVERIFY(!wallpaperWritten);
    QCOMPARE(storedFiles(), files);
    // The restarted xfconfd lost all the killed one held; what Kelvo had
    // changed is put back, so every backdrop names a picture shown before.
    const QStringList shown = xfconfLastImages();
    QVERIFY(!shown.isEmpty());
    for (const QString& path : shown)
        QVERIFY2(files.contains(path), qPrintable(path));
}

QTEST_MAIN(XfceDesktopTest)
#include "tst_xfcedesktop.moc"
