// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wallpaper on LXQt's pcmanfm-qt and LXDE's pcmanfm, each started by the
// suite under openbox on its own display and session bus: neither can be
// asked what it shows, so the screen's pixels, read from the root window by
// the suite itself, are the reader. What every desktop does is
// tst_desktopcontract's; here, each found by its session and by its window,
// LXDE's pcmanfm with the profile it was started with, the placement still
// shown when the desktop starts again, as at the next login, and, on the
// dummy driver's two monitors, each of LXDE's desktops showing its part.

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/pcmanfmrow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11desktopwindow.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>

#include <csignal>

#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

constexpr QSize bitmapSize(100, 60);

// How the suite points Kelvo at the desktop.
enum class Choice { BySession, ByWindow };

void setChoice(Choice choice, const PcmanfmDesktop& desktop)
{
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    if (choice == Choice::BySession)
        qputenv("XDG_CURRENT_DESKTOP", desktop.session);
}

// Where the bitmap lands on a screen of `screen` for a WIN.INI origin.
QPoint placed(QPoint origin, QSize screen)
{
    return {origin.x() ? origin.x() : (screen.width() - bitmapSize.width()) / 2,
            origin.y() ? origin.y() : (screen.height() - bitmapSize.height()) / 2};
}

QStringList wallpaperFiles(const QString& dataHome)
{
    return QDir(dataHome + QStringLiteral("/kelvo/wallpaper")).entryList(QDir::Files | QDir::Hidden);
}

// How the desktop's last session ended.
enum class Ending {
    Killed,     // no chance to save its settings
    LoggedOut,  // SIGTERM, as a session ends: it saves them
};

// Whether the session's autostart entries run in `session` (XDG_CURRENT_DESKTOP).
bool autostartRunsIn(const QByteArray& session)
{
    const QByteArray entry = readBytes(QStringLiteral(KELVO_SOURCE_DIR "/resources/kelvo-desktop.desktop"));
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("OnlyShowIn="))
            return line.mid(11).split(';').contains(session);
        if (line.startsWith("NotShowIn="))
            return !line.mid(10).split(';').contains(session);
    }
    return true;
}

// pcmanfm's desktops as Kelvo starts them again: processes of their own with
// this session's settings, which the session did not start and so does not
// end, mapped or not yet.
QList<pid_t> restartedDesktops(const DesktopSession& session)
{
    const QByteArray mine = "XDG_CONFIG_HOME=" + QFile::encodeName(session.configHome());
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || session.isRunning(pid) ||
            readBytes(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() != "pcmanfm")
            continue;
        if (readBytes(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(mine))
            found.append(pid);
    }
    return found;
}

// Gone before the next test starts a desktop, which would hand over to one.
void endRestartedDesktops(const DesktopSession& session)
{
    for (const pid_t pid : restartedDesktops(session))
        ::kill(pid, SIGTERM);
    if (!DesktopSession::waitUntil([&] { return restartedDesktops(session).isEmpty(); }, 5000))
        for (const pid_t pid : restartedDesktops(session))
            ::kill(pid, SIGKILL);
}

}  // namespace

Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(Ending)

class TestPcmanfmDesktop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void apply_data();
    void apply();
    void shownWhenTheDesktopStartsAgain_data();
    void shownWhenTheDesktopStartsAgain();
    void eachMonitorShowsItsPart_data();
    void eachMonitorShowsItsPart();
    void failsNamingTheMonitorItCannotSet();

private:
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<TemporaryWindowsDir> windir;
    QString bitmapPath;
};

void TestPcmanfmDesktop::init()
{
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    windir = std::make_unique<TemporaryWindowsDir>();
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(bitmapSize));
}

void TestPcmanfmDesktop::cleanup()
{
    if (QTest::currentTestFailed() && session)
        qWarning("%s", session->logs().constData());
    if (session)
        endRestartedDesktops(*session);
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    windir.reset();
    session.reset();
}

void TestPcmanfmDesktop::apply_data()
{
    QTest::addColumn<PcmanfmDesktop>("desktop");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QPoint>("origin");
    for (const PcmanfmDesktop& desktop : {lxqtDesktop(), lxdeDesktop()}) {
        const QByteArray name = desktop.kelvoName;
        QTest::addRow("%s, the session's, centred", name.constData()) << desktop << Choice::BySession << QPoint();
        QTest::addRow("%s, by its window, at (300,200)", name.constData())
            << desktop << Choice::ByWindow << QPoint(300, 200);
    }
}

void TestPcmanfmDesktop::apply()
{
    QFETCH(PcmanfmDesktop, desktop);
    QFETCH(Choice, choice);
    QFETCH(QPoint, origin);
    const Result<qint64> up = startPcmanfm(*session, desktop);
    QVERIFY2(up, qPrintable(up.error_or(QString())));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    setChoice(choice, desktop);

    const Result<> result = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const QImage screen = grabScreen();
    QVERIFY(!screen.isNull());
    const QString mismatch =
        samplesMismatch(screen, bitmapSamples(placed(origin, screen.size()), bitmapSize, screen.rect()));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QStringList files = wallpaperFiles(session->dataHome());
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith(QStringLiteral("kelvo-") + QString::fromLatin1(desktop.kelvoName)));
}

void TestPcmanfmDesktop::shownWhenTheDesktopStartsAgain_data()
{
    QTest::addColumn<PcmanfmDesktop>("desktop");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("autostart");  // kelvo-desktop runs as the login starts the desktop
    // As an LXQt session starts it.
    static const PcmanfmDesktop lxqtProfile{"lxqt",
                                            "LXQt",
                                            QStringLiteral("pcmanfm-qt"),
                                            {QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")},
                                            "pcmanfm-qt"};
    QTest::newRow("lxqt, killed, started alone") << lxqtDesktop() << Ending::Killed << false;
    QTest::newRow("lxqt's session profile, killed, started alone") << lxqtProfile << Ending::Killed << false;
    QTest::newRow("lxqt, logged out, the next login") << lxqtDesktop() << Ending::LoggedOut << true;
    QTest::newRow("lxde, killed, started alone") << lxdeDesktop() << Ending::Killed << false;
    QTest::newRow("lxde, logged out, started alone") << lxdeDesktop() << Ending::LoggedOut << false;
}

// Set, end the desktop, start it again: the screen shows the placement, from
// what the desktop kept or, where it saves its old mode over Kelvo's, from
// the autostart entry that runs at the login.
void TestPcmanfmDesktop::shownWhenTheDesktopStartsAgain()
{
    QFETCH(PcmanfmDesktop, desktop);
    QFETCH(Ending, ending);
    QFETCH(bool, autostart);
    const QPoint origin(300, 200);
    const Result<qint64> up = startPcmanfm(*session, desktop);
    QVERIFY2(up, qPrintable(up.error_or(QString())));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIniNaming(bitmapPath, origin));
    setChoice(Choice::BySession, desktop);
    const Result<> result = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    if (ending == Ending::Killed)
        QVERIFY(::kill(pid_t(*up), SIGKILL) == 0);
    session->end(*up);
    QVERIFY(DesktopSession::waitUntil([&] { return !hasDesktopWindow(desktop.windowClass); }, 20000));
    // The login starts its autostart entries and its desktop together:
    // kelvo-desktop first here, the harder order.
    QProcess atLogin;
    if (autostart) {
        QVERIFY(autostartRunsIn(desktop.session));
        atLogin.start(QStringLiteral(KELVO_DESKTOP), QStringList());
        QVERIFY(atLogin.waitForStarted());
    }
    const Result<qint64> again = startPcmanfmDesktop(*session, desktop);
    QVERIFY2(again, qPrintable(again.error_or(QString())));
    if (autostart) {
        // The desktop's start-up ran the event loop, which may have seen it end.
        QVERIFY(atLogin.state() == QProcess::NotRunning || atLogin.waitForFinished(60000));
        QCOMPARE(QString::fromLocal8Bit(atLogin.readAllStandardError()), QString());
        QCOMPARE(atLogin.exitCode(), 0);
    }

    const QSize screen = grabScreen().size();
    const QString mismatch = screenMismatch(bitmapSamples(placed(origin, screen), bitmapSize, QRect(QPoint(), screen)));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPcmanfmDesktop::eachMonitorShowsItsPart_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("on the second monitor") << QPoint(1500, 300);
    QTest::newRow("across the seam") << QPoint(1250, 300);
    QTest::newRow("on the first monitor") << QPoint(300, 200);
}

// LXDE's pcmanfm keeps a picture for each monitor's desktop: a bitmap on the
// second monitor, or across the seam, shows there, and the apply says done
// only then.
void TestPcmanfmDesktop::eachMonitorShowsItsPart()
{
    if (x11Monitors().size() < 2)
        QSKIP("two monitors: tst_pcmanfmdesktop_twomonitors");
    QFETCH(QPoint, origin);
    const Result<qint64> up = startPcmanfm(*session, lxdeDesktop());
    QVERIFY2(up, qPrintable(up.error_or(QString())));
    QVERIFY(DesktopSession::waitUntil([] { return x11DesktopWindows().size() == 2; }, 20000));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    setChoice(Choice::BySession, lxdeDesktop());

    const Result<> result = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const QImage screen = grabScreen();
    const QString mismatch = samplesMismatch(screen, bitmapSamples(origin, bitmapSize, screen.rect()));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(wallpaperFiles(session->dataHome()).size(), 2);
}

// The second monitor's settings file is read-only: the apply fails and says
// which monitor, rather than a done for a placement half shown.
void TestPcmanfmDesktop::failsNamingTheMonitorItCannotSet()
{
    const QList<Monitor> monitors = x11Monitors();
    if (monitors.size() < 2)
        QSKIP("two monitors: tst_pcmanfmdesktop_twomonitors");
    const Result<qint64> up = startPcmanfm(*session, lxdeDesktop());
    QVERIFY2(up, qPrintable(up.error_or(QString())));
    QVERIFY(DesktopSession::waitUntil([] { return x11DesktopWindows().size() == 2; }, 20000));
    // A directory where the second monitor's settings belong: no one can
    // write it, and pcmanfm, which writes its settings files itself, cannot
    // replace it either (a read-only file it could, and did under load).
    const QString settings = session->configHome() + QStringLiteral("/pcmanfm/LXDE/desktop-items-1.conf");
    QFile::remove(settings);
    QVERIFY(QDir().mkpath(settings));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(QPoint(1500, 300), 0));
    setChoice(Choice::BySession, lxdeDesktop());

    const Result<> result = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(!result, "the apply was done");
    const QString second = monitors.at(1).name;
    QVERIFY2(result.error().startsWith(QStringLiteral("lxde: cannot set the monitor ") + second),
             qPrintable(result.error()));
    QVERIFY(QFileInfo(settings).isDir());
}

QTEST_GUILESS_MAIN(TestPcmanfmDesktop)
#include "tst_pcmanfmdesktop.moc"
