// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo on a real Plasma shell: kwin_x11 and plasmashell run
// on the suite's own display and session bus, Kelvo sets the wallpaper
// through plasmashell's scripting interface, and the suite checks what
// plasmashell holds with qdbus (a process of its own) and what the screen
// shows, pixel for pixel. What every desktop does is tst_desktopcontract's;
// here, bitmaps across a monitor's edge and off the screen, Plasma found by
// its window, and the data directory below. Plasma comes up once for the
// whole suite: it takes seconds.
//
// Kelvo's pictures go to a data directory whose name carries quotes,
// backslashes, a newline, "</script>", '%', '#' and non-ASCII letters: none of
// them may change the script plasmashell runs, nor the picture it loads.

#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/plasmarow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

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

private:
    [[nodiscard]] Result<> apply(QPoint origin);
    void verifyShown(QPoint origin);
    void verifyStoreHoldsWhatPlasmaShows();

    std::unique_ptr<DesktopSession> session_;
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
    const QString held = plasmaSettingMismatch();
    QVERIFY2(held.isEmpty(), qPrintable(held));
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
    QCOMPARE(chooseDesktop().value_or(DesktopChoice{}).backend, QStringLiteral("kde"));
    const Result<> result = apply(origin);
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    verifyShown(origin);
    if (QTest::currentTestFailed())
        return;
    verifyStoreHoldsWhatPlasmaShows();
}

QTEST_GUILESS_MAIN(PlasmaDesktopTest)
#include "tst_plasmadesktop.moc"
