// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// setDesktopWallpaper on Plasma in a Wayland session: kwin_wayland on a
// virtual output with XWayland, then plasmashell, each started by the suite,
// and the output read back by spectacle in device pixels. Plasma lays out in
// logical pixels; at a whole-number scale every corner of the bitmap must
// still lie on its own device pixel, and where no picture can be 1:1 the
// apply fails with the reason.

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/plasmarow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/wallpaperstore.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace {

constexpr QSize bitmapSize(101, 61);
constexpr QSize logicalScreen(1280, 800);

QStringList storedPictures()
{
    return QDir(WallpaperStore::directory()).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class PlasmaWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheBitmapOnItsDevicePixels_data();
    void showsTheBitmapOnItsDevicePixels();
    void failsWhereNoPictureIsOneToOne();

private:
    [[nodiscard]] bool startPlasma(const QString& scale);
    [[nodiscard]] Result<> apply(QPoint origin);

    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<TemporaryWindowsDir> windir;
    PlasmaWayland plasma;
    QString bitmapPath;
};

void PlasmaWaylandTest::init()
{
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    windir = std::make_unique<TemporaryWindowsDir>();
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(bitmapSize));
}

void PlasmaWaylandTest::cleanup()
{
    if (QTest::currentTestFailed() && session)
        qWarning().noquote() << session->logs();
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("KELVO_DESKTOP");
    windir.reset();
    session.reset();
}

bool PlasmaWaylandTest::startPlasma(const QString& scale)
{
    const Result<PlasmaWayland> up = startPlasmaWayland(*session, scale);
    if (!up) {
        qWarning().noquote() << up.error();
        return false;
    }
    plasma = *up;
    qputenv("WAYLAND_DISPLAY", plasma.socket.toUtf8());
    return true;
}

Result<> PlasmaWaylandTest::apply(QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    qputenv("KELVO_DESKTOP", "kde");
    return setDesktopWallpaper(bitmapPath, 0);
}

void PlasmaWaylandTest::showsTheBitmapOnItsDevicePixels_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("scale 2, at 300,200") << "2" << QPoint(300, 200);
    QTest::newRow("scale 2, centred") << "2" << QPoint(0, 0);
    // The bitmap's far corner on an odd device pixel, between two logical ones.
    QTest::newRow("scale 2, at 1001,601") << "2" << QPoint(1001, 601);
    QTest::newRow("scale 1, at 300,200") << "1" << QPoint(300, 200);
}

void PlasmaWaylandTest::showsTheBitmapOnItsDevicePixels()
{
    QFETCH(QString, scale);
    QFETCH(QPoint, origin);
    QVERIFY(startPlasma(scale));

    const Result<> result = apply(origin);
    QVERIFY2(result, qPrintable(result.error_or(QString())));

    const QSize screen = logicalScreen * scale.toInt();
    const QRect visible(QPoint(0, 0), screen - QSize(0, plasmaPanelRows * scale.toInt()));
    const QList<Sample> samples = bitmapSamples(placedBitmap(origin, bitmapSize, screen), bitmapSize, visible);
    QString shown;
    (void)DesktopSession::waitUntil(
        [&] { return (shown = samplesMismatch(plasmaWaylandScreenshot(*session, plasma), samples)).isEmpty(); }, 20000);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

// Qt marks a picture's scale with a whole number only: at 1.5 Plasma would
// draw any picture rescaled.
void PlasmaWaylandTest::failsWhereNoPictureIsOneToOne()
{
    QVERIFY(startPlasma(QStringLiteral("1.5")));

    const Result<> result = apply(QPoint(300, 200));
    QVERIFY(!result);
    QCOMPARE(result.error(),
             QStringLiteral("kde: the output Virtual-0 is scaled by 1.5, at which Plasma shows no picture 1:1"));
    QCOMPARE(storedPictures(), QStringList());
}

QTEST_GUILESS_MAIN(PlasmaWaylandTest)
#include "tst_plasmawayland.moc"
