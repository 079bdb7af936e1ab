// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo on a real Plasma shell: kwin_x11 and plasmashell run
// on the suite's own display and session bus, Kelvo sets the wallpaper
// through plasmashell's scripting interface, and the suite checks what
// plasmashell holds with qdbus (a process of its own) and what the screen
// shows, pixel for pixel. Plasma comes up once for the whole suite: it takes
// seconds.
//
// Kelvo's pictures go to a data directory whose name carries quotes,
// backslashes, a newline, "</script>", '%', '#' and non-ASCII letters: none of
// them may change the script plasmashell runs, nor the picture it loads.

#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/plasmarow.h"
#include "platform/desktop/readbackhook.h"
#include "platform/desktop/sessionbus.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <signal.h>

#include <memory>

namespace {

constexpr int settleMs = 20000;
const QSize bitmapSize(101, 61);

QStringList storedPictures(const QString& dataHome)
{
    const QDir dir(dataHome + QStringLiteral("/kelvo/wallpaper"));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

}  // namespace

class PlasmaDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheDesktop_data();
    void showsTheDesktop();
    void secondApplyRemovesTheFirstPictures();
    void plasmashellKilledBeforeTheReadBack();
    void plasmashellGoneFailsWithReason();

private:
    [[nodiscard]] Result<> apply(QPoint origin);
    void verifyShown(QPoint origin);
    void verifyStoreHoldsWhatPlasmaShows();

    std::unique_ptr<DesktopSession> session_;
    qint64 plasmashell_ = -1;
    QString dataHome_;
    QSize screen_;
    std::unique_ptr<TemporaryWindowsDir> windir_;
};

void PlasmaDesktopTest::initTestCase()
{
    session_ = std::make_unique<DesktopSession>();
    QVERIFY2(session_->isValid(), qPrintable(session_->errorString()));
    const Result<qint64> plasmashell = startPlasma(*session_);
    QVERIFY2(plasmashell, qPrintable(plasmashell.error_or(QString())));
    plasmashell_ = *plasmashell;
    screen_ = grabScreen().size();
    // Kelvo's own data directory, once Plasma has come up with the session's.
    dataHome_ = session_->path() + QStringLiteral("/data \"q' \\ </script> %41 #x\nnl \u00fc");
    QVERIFY(QDir().mkpath(dataHome_));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    const QList<ShownWallpaper> shown = shownWallpapers();
    // On a display with several outputs, Plasma has a desktop on each.
    if (const QByteArray outputs = qgetenv("KELVO_XORG_MONITORS"); !outputs.isEmpty())
        QCOMPARE(shown.size(), outputs.split(' ').size());
    for (const ShownWallpaper& s : shown)
        qInfo("plasmashell has a desktop on the screen %d,%d %dx%d", s.screen.x(), s.screen.y(), s.screen.width(),
              s.screen.height());
}

void PlasmaDesktopTest::init()
{
    windir_ = std::make_unique<TemporaryWindowsDir>();
    writeBytes(windir_->filePath(QStringLiteral("kelvo.bmp")), wallpaperBitmap(bitmapSize));
    qunsetenv("KELVO_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
}

void PlasmaDesktopTest::cleanup()
{
    windir_.reset();
    if (QTest::currentTestFailed() && session_)
        qWarning("%s", session_->logs().constData());
}

Result<> PlasmaDesktopTest::apply(QPoint origin)
{
    writeBytes(windir_->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    return setDesktopWallpaper(windir_->filePath(QStringLiteral("kelvo.bmp")), SPIF_UPDATEINIFILE);
}

// Plasma holds one picture per screen, 1:1 on the desktop colour, and the
// screen shows the bitmap at the origin (centred on an axis of 0).
void PlasmaDesktopTest::verifyShown(QPoint origin)
{
    const QList<ShownWallpaper> shown = shownWallpapers();
    QVERIFY(!shown.isEmpty());
    for (const ShownWallpaper& s : shown) {
        QCOMPARE(s.plugin, QStringLiteral("org.kde.image"));
        QCOMPARE(s.fillMode, QStringLiteral("6"));
        QCOMPARE(s.colour.toLower(), QStringLiteral("#008080"));
        const QImage picture(QUrl(s.image).toLocalFile());
        QCOMPARE(picture.size(), s.screen.size());
    }
    const QPoint topLeft(origin.x() ? origin.x() : (screen_.width() - bitmapSize.width()) / 2,
                         origin.y() ? origin.y() : (screen_.height() - bitmapSize.height()) / 2);
    // Plasma fades the new picture in: wait until the screen has settled on it.
    const QString mismatch = screenMismatch(bitmapSamples(topLeft, bitmapSize, plasmaVisible()), settleMs);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Kelvo's picture directory holds just the pictures Plasma shows.
void PlasmaDesktopTest::verifyStoreHoldsWhatPlasmaShows()
{
    QCOMPARE(storedPictures(dataHome_), shownPictures());
}

void PlasmaDesktopTest::showsTheDesktop_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QByteArray>("session");  // XDG_CURRENT_DESKTOP; without it, Plasma's window tells
    QTest::newRow("at 300,200") << QPoint(300, 200) << QByteArray("KDE");
    QTest::newRow("centred") << QPoint(0, 0) << QByteArray("KDE");
    QTest::newRow("across the right edge of the first monitor") << QPoint(1250, 120) << QByteArray("KDE");
    QTest::newRow("partly off the top left") << QPoint(-40, -20) << QByteArray("KDE");
    QTest::newRow("found by its desktop window") << QPoint(500, 100) << QByteArray();
}

void PlasmaDesktopTest::showsTheDesktop()
{
    QFETCH(QPoint, origin);
    QFETCH(QByteArray, session);
    if (session.isEmpty())
        qunsetenv("XDG_CURRENT_DESKTOP");
    else
        qputenv("XDG_CURRENT_DESKTOP", session);
    QCOMPARE(chooseDesktop().backend, QStringLiteral("kde"));
    const Result<> result = apply(origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    verifyShown(origin);
    if (QTest::currentTestFailed())
        return;
    verifyStoreHoldsWhatPlasmaShows();
}

void PlasmaDesktopTest::secondApplyRemovesTheFirstPictures()
{
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList first = storedPictures(dataHome_);
    QVERIFY(!first.isEmpty());
    const Result<> second = apply(QPoint(200, 300));
    QVERIFY2(second.has_value(), qPrintable(second.error_or(QString())));
    verifyShown(QPoint(200, 300));
    if (QTest::currentTestFailed())
        return;
    verifyStoreHoldsWhatPlasmaShows();
    for (const QString& path : first)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
}

// plasmashell killed once it has run the wallpaper script: the read-back
// finds no one to answer, and nothing can be put back. plasmashell saved its
// configuration as the script ended, so it comes back naming the new
// pictures: they stay, as a Plasma whose picture is gone shows none. The
// suite's plasmashell is started again, for the tests after this one and to
// see what it shows.
void PlasmaDesktopTest::plasmashellKilledBeforeTheReadBack()
{
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList before = storedPictures(dataHome_);
    ReadBackHook hook([this] {
        ::kill(pid_t(plasmashell_), SIGKILL);
        QVERIFY(waitUntilPlasmashellGone());
    });

    const QByteArray winIni = wallpaperWinIni(QPoint(10, 10), 0);
    writeBytes(windir_->filePath(QStringLiteral("WIN.INI")), winIni);
    const Result<> result = setDesktopWallpaper(windir_->filePath(QStringLiteral("kelvo.bmp")), SPIF_UPDATEINIFILE);
    session_->end(plasmashell_);
    const Result<qint64> restarted = startPlasmashell(*session_);
    QVERIFY2(restarted, qPrintable(restarted.error_or(QString())));
    plasmashell_ = *restarted;

    QCOMPARE(hook.told, QStringList{QStringLiteral("kde")});
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QStringLiteral("kde: plasmashell did not answer")),
             qPrintable(result.error_or(QString())));
    QCOMPARE(readBytes(windir_->filePath(QStringLiteral("WIN.INI"))), winIni);
    const QStringList shownPaths = shownPictures();
    QVERIFY(!shownPaths.isEmpty());
    for (const QString& path : shownPaths)
        QVERIFY2(QFile::exists(path), qPrintable(path));
    // The old pictures stay too, until an apply succeeds.
    for (const QString& path : before)
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

// Last: it ends plasmashell. A Plasma that is named but gone is a failure
// that says so, and leaves no picture and no WIN.INI change behind.
void PlasmaDesktopTest::plasmashellGoneFailsWithReason()
{
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList before = storedPictures(dataHome_);
    session_->end(plasmashell_);
    QVERIFY(waitUntilPlasmashellGone());
    QVERIFY(chooseDesktop().backend != QStringLiteral("kde"));

    qputenv("KELVO_DESKTOP", "kde");
    const QByteArray winIni = wallpaperWinIni(QPoint(10, 10), 0);
    writeBytes(windir_->filePath(QStringLiteral("WIN.INI")), winIni);
    const Result<> result = setDesktopWallpaper(windir_->filePath(QStringLiteral("kelvo.bmp")), SPIF_UPDATEINIFILE);
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().startsWith(QStringLiteral("kde: plasmashell")), qPrintable(result.error_or(QString())));
    QVERIFY2(!result.error().contains(QLatin1Char('\n')), qPrintable(result.error_or(QString())));
    QCOMPARE(storedPictures(dataHome_), before);
    QCOMPARE(readBytes(windir_->filePath(QStringLiteral("WIN.INI"))), winIni);
}

QTEST_GUILESS_MAIN(PlasmaDesktopTest)
#include "tst_plasmadesktop.moc"
