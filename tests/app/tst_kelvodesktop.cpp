// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-desktop as a session's autostart runs it: exit status, the one line it
// says on failure (and nothing else, however the picture libraries complain),
// the root window's wallpaper pixmap it leaves behind and its pixels (for
// bitmaps and other pictures alike), and a WIN.INI that it only ever reads.

#include "platform/dib/dibfixtures.h"
#include "platform/image/picturefixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <X11/X.h>

#include <optional>

#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

// Where on the root a colour (0xRRGGBB) is looked for.
using Pixels = QList<QPair<QPoint, QRgb>>;

// The pixmap named by the root window's _XROOTPMAP_ID, or None.
unsigned long rootPixmap()
{
    return rootPixmapNamed("_XROOTPMAP_ID");
}

// The colours of `pixmap` at the points `expected` names, read back from the
// X server.
Pixels pixmapColours(unsigned long pixmap, const Pixels& expected)
{
    Pixels found;
    for (const auto& [at, colour] : expected) {
        const QImage pixel = grabPixmap(pixmap, QRect(at, QSize(1, 1)));
        found.append({at, pixel.isNull() ? QRgb(0xFFFFFFFF) : pixel.pixel(0, 0) & 0xFFFFFF});
    }
    return found;
}

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program with the test's environment, `display` replacing $DISPLAY
// (an empty one removes it), `desktop` naming the desktop to set.
Outcome runKelvoDesktop(const std::optional<QString>& display = std::nullopt, const QString& desktop = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display && display->isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else if (display)
        env.insert(QStringLiteral("DISPLAY"), *display);
    if (!desktop.isEmpty())
        env.insert(QStringLiteral("KELVO_DESKTOP"), desktop);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KELVO_DESKTOP), {});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray smallBitmap()
{
    DibFixture dib;
    dib.width = 2;
    dib.height = 2;
    dib.bits = dibRows({{0x0000FF, 0x00FF00}, {0xFF0000, 0xFFFFFF}}, 24);
    return dib.bytes();
}

// The same picture as a PNG that Qt writes, its white pixel clear instead.
QByteArray smallPng()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFF0000FF);
    image.setPixel(1, 0, 0xFF00FF00);
    image.setPixel(0, 1, 0xFFFF0000);
    image.setPixel(1, 1, 0x00FFFFFF);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

constexpr QRgb desktopGrey = 0xC0C0C0;  // the standard desktop colour, WIN.INI having no [colors]

}  // namespace

class TestKelvoDesktop : public QObject {
    Q_OBJECT

private slots:
    void setsTheDesktop_data();
    void setsTheDesktop();
    void failsInOneLine_data();
    void failsInOneLine();
};

void TestKelvoDesktop::setsTheDesktop_data()
{
    QTest::addColumn<QByteArray>("desktopSection");  // "%1" stands for the picture's path
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<Pixels>("pixels");  // on the 1280 x 1024 root
    const QString bmp = QStringLiteral("ARCHES.BMP");
    const QString png = QStringLiteral("ARCHES.PNG");
    const QByteArray bitmap = smallBitmap();
    const QByteArray picture = smallPng();
    const QRgb blue = 0x0000FF;
    const QRgb green = 0x00FF00;
    const QRgb red = 0xFF0000;
    const QRgb white = 0xFFFFFF;
    const Pixels desktopOnly{{{0, 0}, desktopGrey}, {{639, 511}, desktopGrey}, {{1279, 1023}, desktopGrey}};
    QTest::newRow("bitmap at an origin")
        << QByteArray("Wallpaper=%1\r\nWallPaperOriginX=1\r\nWallPaperOriginY=-1\r\n") << bmp << bitmap
        << Pixels{{{1, 0}, red}, {{2, 0}, white}, {{0, 0}, desktopGrey}, {{1, 1}, desktopGrey}};
    // Centred, (1280 - 2) / 2 and (1024 - 2) / 2, and tiled from there.
    QTest::newRow("bitmap tiled") << QByteArray("Wallpaper=%1\r\nTileWallpaper=1\r\n") << bmp << bitmap
                                  << Pixels{{{639, 511}, blue}, {{640, 512}, white}, {{0, 0}, white}, {{1, 1}, blue}};
    QTest::newRow("PNG at an origin")
        << QByteArray("Wallpaper=%1\r\nWallPaperOriginX=3\r\nWallPaperOriginY=4\r\n") << png << picture
        << Pixels{{{3, 4}, blue}, {{4, 4}, green}, {{3, 5}, red}, {{4, 5}, desktopGrey}, {{2, 4}, desktopGrey}};
    QTest::newRow("PNG tiled") << QByteArray("Wallpaper=%1\r\nTileWallpaper=1\r\n") << png << picture
                               << Pixels{{{639, 511}, blue},
                                         {{640, 512}, desktopGrey},
                                         {{0, 0}, desktopGrey},
                                         {{1, 1}, blue}};
    // libpng warns about these and reads them; the warnings are no line of Kelvo's.
    const Pixels flawedShown{{{3, 4}, blue}, {{4, 5}, desktopGrey}};
    const QByteArray atOrigin("Wallpaper=%1\r\nWallPaperOriginX=3\r\nWallPaperOriginY=4\r\n");
    QTest::newRow("PNG with a text chunk's checksum wrong")
        << atOrigin << png << pngWithFlaw(picture, PngFlaw::TextChecksum) << flawedShown;
    QTest::newRow("PNG with a gamma chunk too short")
        << atOrigin << png << pngWithFlaw(picture, PngFlaw::GammaLength) << flawedShown;
    // A PNG is read by what it holds, whatever its name.
    QTest::newRow("PNG named .BMP") << QByteArray("Wallpaper=%1\r\nWallPaperOriginX=3\r\nWallPaperOriginY=4\r\n") << bmp
                                    << picture << Pixels{{{3, 4}, blue}, {{4, 5}, desktopGrey}};
    QTest::newRow("no wallpaper") << QByteArray("Wallpaper=(なし)\r\n") << bmp << bitmap << desktopOnly;
    QTest::newRow("empty key") << QByteArray("Wallpaper=\r\n") << bmp << bitmap << desktopOnly;
    QTest::newRow("no key") << QByteArray("WallPaperOriginX=5\r\n") << bmp << bitmap << desktopOnly;
}

// Every run leaves a pixmap of its own on the root, even with no picture: the
// desktop colour alone is a desktop too. Its pixels are read back from the
// server; a PNG's clear pixel shows the desktop colour.
void TestKelvoDesktop::setsTheDesktop()
{
    QFETCH(QByteArray, desktopSection);
    QFETCH(QString, file);
    QFETCH(QByteArray, picture);
    QFETCH(Pixels, pixels);
    TemporaryWindowsDir windows;
    const QString path = windows.filePath(file);
    writeBytes(path, picture);
    const QByteArray winIni = "[Desktop]\r\n" + desktopSection.replace("%1", QFile::encodeName(path));
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")), winIni);
    const unsigned long before = rootPixmap();

    const Outcome run = runKelvoDesktop();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const unsigned long after = rootPixmap();
    QVERIFY(after != None);
    QVERIFY(after != before);
    QCOMPARE(pixmapColours(after, pixels), pixels);
    QCOMPARE(readBytes(windows.filePath(QStringLiteral("WIN.INI"))), winIni);
}

void TestKelvoDesktop::failsInOneLine_data()
{
    QTest::addColumn<QByteArray>("bitmapBytes");  // empty: no file at all
    QTest::addColumn<QString>("display");         // "-": the test's own
    QTest::addColumn<QString>("desktop");         // KELVO_DESKTOP, when set
    QTest::addColumn<QString>("mentions");        // "%1" stands for the bitmap's path
    const QByteArray good = smallBitmap();
    const QString own = QStringLiteral("-");
    QTest::newRow("bitmap missing") << QByteArray() << own << QString()
                                    << QStringLiteral("\"%1\": Cannot open the file: ");
    QTest::newRow("not a bitmap") << QByteArray("BM not really") << own << QString() << QStringLiteral("%1");
    QTest::newRow("truncated bitmap") << good.left(good.size() - 5) << own << QString() << QStringLiteral("%1");
    // It opens, and its frame is refused when the desktop is drawn.
    QTest::newRow("GIF over the decode limit")
        << hugeGif(9000, 8000) << own << QString()
        << QStringLiteral("\"%1\": A 9000 x 8000 picture is too large to decode");
    QTest::newRow("DISPLAY unset") << good << QString() << QString() << QStringLiteral("$DISPLAY");
    QTest::newRow("DISPLAY names no server")
        << good << QStringLiteral(":987") << QString() << QStringLiteral("$DISPLAY");
    // The suite runs without a session bus.
    QTest::newRow("a desktop without its bus") << good << own << QStringLiteral("kde") << QStringLiteral("kde: ");
    QTest::newRow("a desktop Kelvo does not know") << good << own << QStringLiteral("cde") << QStringLiteral("\"cde\"");
}

void TestKelvoDesktop::failsInOneLine()
{
    QFETCH(QByteArray, bitmapBytes);
    QFETCH(QString, display);
    QFETCH(QString, desktop);
    QFETCH(QString, mentions);
    TemporaryWindowsDir windows;
    const QString bitmap = windows.filePath(QStringLiteral("壁紙.BMP"));
    if (!bitmapBytes.isEmpty())
        writeBytes(bitmap, bitmapBytes);
    const QByteArray winIni = "[Desktop]\r\nWallpaper=" + QFile::encodeName(bitmap) + "\r\n";
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")), winIni);
    const unsigned long before = rootPixmap();

    const Outcome run = runKelvoDesktop(display == QLatin1String("-") ? std::nullopt : std::optional(display), desktop);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.endsWith('\n'));
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(mentions.replace(QStringLiteral("%1"), bitmap)),
             run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(rootPixmap(), before);
    QCOMPARE(readBytes(windows.filePath(QStringLiteral("WIN.INI"))), winIni);
}

QTEST_GUILESS_MAIN(TestKelvoDesktop)
#include "tst_kelvodesktop.moc"
