// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wallpaper on LXQt's pcmanfm-qt and LXDE's pcmanfm, each started by the
// suite under openbox on its own display and session bus: neither can be
// asked what it shows, so the screen's pixels, read from the root window by
// the suite itself, are the reader.

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/pcmanfmrow.h"
#include "platform/desktop/readbackhook.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

#include <signal.h>

#include <memory>

namespace {

constexpr QSize bitmapSize(100, 60);
// How the suite points Kelvo at the desktop.
enum class Choice { ByName, BySession, ByWindow };

void setChoice(Choice choice, const PcmanfmDesktop& desktop)
{
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    if (choice == Choice::ByName)
        qputenv("KELVO_DESKTOP", desktop.kelvoName);
    else if (choice == Choice::BySession)
        qputenv("XDG_CURRENT_DESKTOP", desktop.session);
}

// Where the bitmap lands on a screen of `screen` for a WIN.INI origin.
QPoint placed(QPoint origin, QSize screen)
{
    return {origin.x() ? origin.x() : (screen.width() - bitmapSize.width()) / 2,
            origin.y() ? origin.y() : (screen.height() - bitmapSize.height()) / 2};
}

// Empty when the screen shows the bitmap at `at`, pixel-exact at its corners,
// with the desktop colour just outside them; else what differs.
QString bitmapMismatch(const QImage& screen, QPoint at)
{
    return samplesMismatch(screen, bitmapSamples(at, bitmapSize, QRect(QPoint(0, 0), screen.size())));
}

QStringList wallpaperFiles(const QString& dataHome)
{
    return QDir(dataHome + QStringLiteral("/kelvo/wallpaper")).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

Q_DECLARE_METATYPE(Choice)

class TestPcmanfmDesktop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void apply_data();
    void apply();
    void secondApplyRemovesTheFirstFiles_data();
    void secondApplyRemovesTheFirstFiles();
    void desktopGone_data();
    void desktopGone();
    void desktopKilledBeforeTheReadBack_data();
    void desktopKilledBeforeTheReadBack();

private:
    // The session's window manager and desktop; false when they did not come up.
    [[nodiscard]] bool startDesktop(const PcmanfmDesktop& desktop);
    void writeWinIni(QPoint origin);
    void addDesktopRows();

    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<TemporaryWindowsDir> windir;
    QString bitmapPath;
    qint64 desktopPid = -1;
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
    qunsetenv("KELVO_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    windir.reset();
    session.reset();
    desktopPid = -1;
}

bool TestPcmanfmDesktop::startDesktop(const PcmanfmDesktop& desktop)
{
    const Result<qint64> pid = startPcmanfm(*session, desktop);
    desktopPid = pid.value_or(-1);
    if (!pid)
        qWarning("%s", qPrintable(pid.error()));
    return pid.has_value();
}

void TestPcmanfmDesktop::writeWinIni(QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
}

void TestPcmanfmDesktop::addDesktopRows()
{
    QTest::addColumn<PcmanfmDesktop>("desktop");
    QTest::newRow("lxqt") << lxqtDesktop();
    QTest::newRow("lxde") << lxdeDesktop();
}

void TestPcmanfmDesktop::apply_data()
{
    QTest::addColumn<PcmanfmDesktop>("desktop");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QPoint>("origin");
    for (const PcmanfmDesktop& desktop : {lxqtDesktop(), lxdeDesktop()}) {
        const QByteArray name = desktop.kelvoName;
        QTest::addRow("%s, named, at (300,200)", name.constData()) << desktop << Choice::ByName << QPoint(300, 200);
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
    QVERIFY2(startDesktop(desktop), "the desktop did not come up");
    writeWinIni(origin);
    setChoice(choice, desktop);

    const Result<> result = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));

    const QImage screen = grabScreen();
    QVERIFY(!screen.isNull());
    const QString mismatch = bitmapMismatch(screen, placed(origin, screen.size()));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QStringList files = wallpaperFiles(session->dataHome());
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith(QStringLiteral("kelvo-") + QString::fromLatin1(desktop.kelvoName)));
}

void TestPcmanfmDesktop::secondApplyRemovesTheFirstFiles_data()
{
    addDesktopRows();
}

void TestPcmanfmDesktop::secondApplyRemovesTheFirstFiles()
{
    QFETCH(PcmanfmDesktop, desktop);
    QVERIFY2(startDesktop(desktop), "the desktop did not come up");
    setChoice(Choice::ByName, desktop);

    writeWinIni(QPoint(300, 200));
    const Result<> first = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(first.has_value(), qPrintable(first.error_or(QString())));
    const QStringList firstFiles = wallpaperFiles(session->dataHome());

    writeWinIni(QPoint(40, 500));
    const Result<> second = setDesktopWallpaper(bitmapPath, 0);
    QVERIFY2(second.has_value(), qPrintable(second.error_or(QString())));

    const QString mismatch = bitmapMismatch(grabScreen(), QPoint(40, 500));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QStringList files = wallpaperFiles(session->dataHome());
    QCOMPARE(files.size(), 1);
    QCOMPARE(firstFiles.size(), 1);
    QVERIFY(files.first() != firstFiles.first());
}

void TestPcmanfmDesktop::desktopGone_data()
{
    addDesktopRows();
}

void TestPcmanfmDesktop::desktopGone()
{
    QFETCH(PcmanfmDesktop, desktop);
    QVERIFY2(startDesktop(desktop), "the desktop did not come up");
    session->end(desktopPid);
    QVERIFY(!hasDesktopWindow(desktop.windowClass));
    writeWinIni(QPoint(300, 200));
    setChoice(Choice::ByName, desktop);

    const Result<> result = setDesktopWallpaper(bitmapPath, SPIF_UPDATEINIFILE);
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QString::fromLatin1(desktop.kelvoName) + QStringLiteral(": ")),
             qPrintable(result.error_or(QString())));
    QVERIFY2(result.error().contains(desktop.program), qPrintable(result.error_or(QString())));
    QVERIFY(wallpaperFiles(session->dataHome()).isEmpty());
    QVERIFY(!readBytes(windir->filePath(QStringLiteral("WIN.INI"))).contains("\nWallpaper="));
}

void TestPcmanfmDesktop::desktopKilledBeforeTheReadBack_data()
{
    addDesktopRows();
}

// Killed once it has been handed the picture, before its window shows it.
void TestPcmanfmDesktop::desktopKilledBeforeTheReadBack()
{
    QFETCH(PcmanfmDesktop, desktop);
    QVERIFY2(startDesktop(desktop), "the desktop did not come up");
    writeWinIni(QPoint(300, 200));
    setChoice(Choice::ByName, desktop);
    ReadBackHook hook([&] {
        ::kill(pid_t(desktopPid), SIGKILL);
        QVERIFY(DesktopSession::waitUntil([&] { return !hasDesktopWindow(desktop.windowClass); }, 20000));
    });

    const Result<> result = setDesktopWallpaper(bitmapPath, SPIF_UPDATEINIFILE);

    QCOMPARE(hook.told, QStringList{QString::fromLatin1(desktop.kelvoName)});
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), QString::fromLatin1(desktop.kelvoName) + QStringLiteral(": the desktop window went away"));
    // The desktop had the picture and cannot be asked whether it kept it: a
    // desktop that comes back naming it must find it there.
    QCOMPARE(wallpaperFiles(session->dataHome()).size(), 1);
    QVERIFY(!readBytes(windir->filePath(QStringLiteral("WIN.INI"))).contains("\nWallpaper="));
}

QTEST_GUILESS_MAIN(TestPcmanfmDesktop)
#include "tst_pcmanfmdesktop.moc"
