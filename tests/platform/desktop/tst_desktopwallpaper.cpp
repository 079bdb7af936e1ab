// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// SystemParametersInfo(SPI_SETDESKWALLPAPER) against the recording desktop:
// where the bitmap lands, tiling, the desktop colour, the WIN.INI write, the
// calls that must fail without changing anything (and the reason each
// leaves for GetLastErrorText), that composing the
// picture starts no thread, and pictures of other formats (transparent ones
// too) composed over the desktop colour from one decode, and only those that
// may be transparent.

#include "platform/desktop/desktopcomposer.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/recordingdesktop.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/dib/dibfixtures.h"
#include "platform/dib/dibreader.h"
#include "platform/image/imagesource.h"
#include "platform/image/independentdecode.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr QRgb desktopColour = wallpaperDesktopColour;

// 4 x 2, RLE8: the bottom row all colour 1, the top row colour 2 for two
// pixels and the rest skipped.
QByteArray rleBitmapFile()
{
    DibFixture f;
    f.width = 4;
    f.height = 2;
    f.bitCount = 8;
    f.compression = 1;
    f.palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)};
    f.bits = dibBytes({4, 1, 0, 0, 2, 2, 0, 1});
    return f.bytes();
}

int floorMod(int value, int divisor)
{
    return (value % divisor + divisor) % divisor;
}

// What the desktop shows at `p` with the bitmap's corner (or a tile's) at `origin`.
QRgb expectedPixel(QPoint p, QPoint origin, QSize bitmap, bool tiled)
{
    QPoint b = p - origin;
    if (tiled)
        b = QPoint(floorMod(b.x(), bitmap.width()), floorMod(b.y(), bitmap.height()));
    else if (!QRect(QPoint(0, 0), bitmap).contains(b))
        return desktopColour;
    return wallpaperPixel(b.x(), b.y());
}

// The bitmap's corners, the pixels just outside them (a tile seam when
// tiled), and the screen's corners and centre: those that are on the screen.
QList<QPoint> samplePoints(QSize screen, QPoint origin, QSize bitmap)
{
    QList<QPoint> points{{0, 0},
                         {screen.width() - 1, 0},
                         {0, screen.height() - 1},
                         {screen.width() - 1, screen.height() - 1},
                         {screen.width() / 2, screen.height() / 2}};
    for (int dx : {-1, 0, bitmap.width() - 1, bitmap.width()}) {
        for (int dy : {-1, 0, bitmap.height() - 1, bitmap.height()})
            points.append(origin + QPoint(dx, dy));
    }
    points.removeIf([&](QPoint p) { return !QRect(QPoint(0, 0), screen).contains(p); });
    return points;
}

QString describe(QPoint p, QRgb colour)
{
    return QStringLiteral("(%1, %2) #%3").arg(p.x()).arg(p.y()).arg(colour, 8, 16, QLatin1Char('0'));
}

void comparePixels(const QImage& shown, const QList<QPoint>& points, QPoint origin, QSize bitmap, bool tiled)
{
    QStringList actual;
    QStringList expected;
    for (QPoint p : points) {
        actual.append(describe(p, shown.pixel(p)));
        expected.append(describe(p, expectedPixel(p, origin, bitmap, tiled)));
    }
    QCOMPARE(actual, expected);
}

// An RLE8 bitmap of `size` in runs of colours 1 to 3, with the gaps RLE data
// can leave: a delta at the start of every fourth row, every fifth row ended
// halfway, and every ninth row ended before it starts.
QByteArray stripedRleBitmap(QSize size)
{
    QByteArray bits;
    for (int y = 0; y < size.height(); ++y) {  // the file's rows, bottom up
        int x = 0;
        if (y % 9 == 4)
            x = size.width();
        if (y % 4 == 1 && size.width() > 5) {
            bits.append(dibBytes({0, 2, 5, 0}));
            x = 5;
        }
        while (x < size.width() && !(y % 5 == 2 && x > size.width() / 2)) {
            const int run = std::min({255, size.width() - x, 40 + (y * 13 + x) % 60});
            bits.append(char(run)).append(char(1 + (x / 40 + y) % 3));
            x += run;
        }
        bits.append(dibBytes({0, y == size.height() - 1 ? 1 : 0}));
    }
    DibFixture f;
    f.width = size.width();
    f.height = size.height();
    f.bitCount = 8;
    f.compression = 1;
    f.palette = dibPalette(4);
    f.bits = bits;
    return f.bytes();
}

// A premultiplied pixel over an opaque one.
QRgb over(QRgb pixel, QRgb beneath)
{
    const int rest = 255 - qAlpha(pixel);
    const auto channel = [rest](int p, int b) { return p + (b * rest + 127) / 255; };
    return qRgb(channel(qRed(pixel), qRed(beneath)), channel(qGreen(pixel), qGreen(beneath)),
                channel(qBlue(pixel), qBlue(beneath)));
}

// The screen with `picture` (premultiplied, as decoded independently) at
// `origin`, once or tiled, over the desktop colour.
QImage composedScreen(QSize screen, const QImage& picture, QPoint origin, bool tiled)
{
    QImage expected(screen, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            QPoint b = QPoint(x, y) - origin;
            if (tiled)
                b = QPoint(floorMod(b.x(), picture.width()), floorMod(b.y(), picture.height()));
            expected.setPixel(x, y, picture.rect().contains(b) ? over(picture.pixel(b), desktopColour) : desktopColour);
        }
    }
    return expected;
}

// The threads this process has now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A desktop whose bitmap file is cut short while the desktop is being drawn,
// as if it changed on disk after it was opened.
class TruncatingDesktop : public RecordingDesktop {
public:
    TruncatingDesktop(QSize screen, QString path) : RecordingDesktop(screen), path_(std::move(path)) {}
    Result<> show(DesktopPicture& picture) override
    {
        QFile(path_).resize(70);
        return RecordingDesktop::show(picture);
    }

private:
    QString path_;
};

// A desktop that removes the picture file once the first band is drawn, then
// draws and records the picture again: the rest can come only from what was
// decoded for the first band.
class RemovingDesktop : public RecordingDesktop {
public:
    RemovingDesktop(QSize screen, QString path) : RecordingDesktop(screen), path_(std::move(path)) {}
    Result<> show(DesktopPicture& picture) override
    {
        const bool drawn =
            drawBitmapBands(picture, QRect(QPoint(0, 0), picture.size()), 7,
                            [this](const QImage&, QPoint) { return QFile::remove(path_) || !QFile::exists(path_); });
        if (!drawn)
            return Unexpected(QStringLiteral("a band could not be drawn"));
        return RecordingDesktop::show(picture);
    }

private:
    QString path_;
};

// Each profile write with the number of pictures the desktop had shown by then.
class WritesAfterShowing : public ProfileWriteObserver {
public:
    explicit WritesAfterShowing(const RecordingDesktop& desktop) : desktop_(desktop) { setProfileWriteObserver(this); }
    ~WritesAfterShowing() override { setProfileWriteObserver(nullptr); }
    void written(const ProfileWrite& w) override
    {
        lines.append(QStringLiteral("%1 %2:%3=%4")
                         .arg(desktop_.shown.size())
                         .arg(profileText(w.section), profileText(w.key), profileText(w.value)));
    }
    QStringList lines;

private:
    const RecordingDesktop& desktop_;
};

// A picture of one half-transparent colour that says what it is told about
// its pixels: a band that keeps them as decoded had no pass over the colour.
class HalfClearPicture final : public ImageSource {
public:
    static constexpr QRgb pixel = 0x80402010;  // premultiplied

    explicit HalfClearPicture(bool mayBeTransparent) : mayBeTransparent_(mayBeTransparent) {}
    [[nodiscard]] QSize size() const override { return {40, 30}; }
    [[nodiscard]] int bitDepth() const override { return 32; }
    [[nodiscard]] bool mayBeTransparent() const override { return mayBeTransparent_; }
    [[nodiscard]] QString errorString() const override { return {}; }
    [[nodiscard]] QImage readScaledPart(QSize, QRect) override { return {}; }
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override
    {
        if (image.size() != rect.size() || image.format() != imageFormat)
            image = QImage(rect.size(), imageFormat);
        image.fill(pixel);
        return true;
    }

private:
    bool mayBeTransparent_;
};

}  // namespace

class DesktopWallpaper : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void placesTheBitmap_data();
    void placesTheBitmap();
    void defaultBandsJoin_data();
    void defaultBandsJoin();
    void skippedPixelsShowTheColour_data();
    void skippedPixelsShowTheColour();
    void bandsMatchTheWholePicture_data();
    void bandsMatchTheWholePicture();
    void picturesComposeOverTheColour_data();
    void picturesComposeOverTheColour();
    void startsNoThread_data();
    void startsNoThread();
    void noWallpaperShowsTheColour_data();
    void noWallpaperShowsTheColour();
    void readsTheOriginAtEachCall();
    void storesThePathWhenAsked_data();
    void storesThePathWhenAsked();
    void failsAndChangesNothing_data();
    void failsAndChangesNothing();
    void composesOnlyWhatMayBeTransparent_data();
    void composesOnlyWhatMayBeTransparent();

private:
    QString writeBitmap(const QByteArray& bytes);
    std::unique_ptr<TemporaryWindowsDir> windir;
    std::unique_ptr<RecordingDesktop> desktop;
};

void DesktopWallpaper::init()
{
    windir = std::make_unique<TemporaryWindowsDir>();
    desktop = std::make_unique<RecordingDesktop>(QSize(640, 480));
}

void DesktopWallpaper::cleanup()
{
    desktop.reset();
    windir.reset();
}

QString DesktopWallpaper::writeBitmap(const QByteArray& bytes)
{
    const QString path = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(path, bytes);
    return path;
}

void DesktopWallpaper::placesTheBitmap_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QPoint>("winIniOrigin");
    QTest::addColumn<int>("tile");
    QTest::addColumn<QPoint>("origin");  // where the bitmap's (or a tile's) corner lands

    const QSize screen(640, 480);
    QTest::newRow("centred, even sizes") << screen << QSize(100, 60) << QPoint(0, 0) << 0 << QPoint(270, 210);
    QTest::newRow("centred, odd sizes") << screen << QSize(101, 61) << QPoint(0, 0) << 0 << QPoint(269, 209);
    QTest::newRow("centred on an odd screen")
        << QSize(641, 479) << QSize(100, 60) << QPoint(0, 0) << 0 << QPoint(270, 209);
    QTest::newRow("centred across only") << screen << QSize(100, 60) << QPoint(0, 40) << 0 << QPoint(270, 40);
    QTest::newRow("placed") << screen << QSize(101, 61) << QPoint(300, 200) << 0 << QPoint(300, 200);
    QTest::newRow("partly off the top left")
        << screen << QSize(333, 211) << QPoint(-100, -50) << 0 << QPoint(-100, -50);
    QTest::newRow("past the bottom right") << screen << QSize(101, 61) << QPoint(1500, 900) << 0 << QPoint(1500, 900);
    // (320 - 333) / 2 is -6, not -7.
    QTest::newRow("larger than the screen, centred")
        << QSize(320, 200) << QSize(333, 211) << QPoint(0, 0) << 0 << QPoint(-6, -5);

    QTest::newRow("tiled, placed") << screen << QSize(101, 61) << QPoint(300, 200) << 1 << QPoint(300, 200);
    QTest::newRow("tiled, centred") << screen << QSize(101, 61) << QPoint(0, 0) << 1 << QPoint(269, 209);
    QTest::newRow("tiled, negative origin") << screen << QSize(101, 61) << QPoint(-100, -50) << 1 << QPoint(-100, -50);
    QTest::newRow("tiled, origin past the screen")
        << screen << QSize(101, 61) << QPoint(1500, 900) << 1 << QPoint(1500, 900);
    QTest::newRow("tiled, larger than the screen, seams on screen")
        << QSize(320, 200) << QSize(333, 211) << QPoint(300, 190) << 1 << QPoint(300, 190);
    QTest::newRow("tiled, one pixel") << screen << QSize(1, 1) << QPoint(5, 5) << 1 << QPoint(5, 5);
    QTest::newRow("tiled, any non-zero flag") << screen << QSize(101, 61) << QPoint(300, 200) << 2 << QPoint(300, 200);
}

// Bands of 13 rows put band edges inside the bitmap and across tile seams.
void DesktopWallpaper::placesTheBitmap()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, bitmap);
    QFETCH(QPoint, winIniOrigin);
    QFETCH(int, tile);
    QFETCH(QPoint, origin);
    desktop = std::make_unique<RecordingDesktop>(screen);
    desktop->bandRows = 13;
    const QString path = writeBitmap(wallpaperBitmap(bitmap));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(winIniOrigin, tile));

    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(desktop->shown.size(), 1);
    const QImage shown = desktop->shown.at(0);
    QCOMPARE(shown.size(), screen);
    comparePixels(shown, samplePoints(screen, origin, bitmap), origin, bitmap, tile != 0);
}

void DesktopWallpaper::defaultBandsJoin_data()
{
    QTest::addColumn<int>("tile");
    QTest::newRow("once") << 0;
    QTest::newRow("tiled") << 1;
}

// With the picture's own band height (about 130 rows of a tiled screen 1000
// wide), a tall bitmap crosses band edges.
void DesktopWallpaper::defaultBandsJoin()
{
    QFETCH(int, tile);
    const QSize screen(1000, 1200);
    const QSize bitmap(51, 1001);
    const QPoint origin(10, 100);
    desktop = std::make_unique<RecordingDesktop>(screen);
    const QString path = writeBitmap(wallpaperBitmap(bitmap));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, tile));

    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(desktop->shown.size(), 1);
    QList<QPoint> points = samplePoints(screen, origin, bitmap);
    for (int y = 400; y < 1200; ++y)
        points.append({{10, y}, {60, y}, {61, y}, {999, y}});
    comparePixels(desktop->shown.at(0), points, origin, bitmap, tile != 0);
}

void DesktopWallpaper::skippedPixelsShowTheColour_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QRgb>>("colours");

    const QRgb one = qRgb(255, 0, 0);
    const QRgb two = qRgb(0, 0, 255);
    // The bitmap at (10, 10): its top row is 10, its skipped pixels (12, 10) and (13, 10).
    const QList<QPoint> points{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {10, 11}, {13, 11}, {14, 10}, {16, 10}};
    QTest::newRow("once") << 0 << points << QList<QRgb>{two, two, desktopColour, desktopColour,
                                                        one, one, desktopColour, desktopColour};
    QTest::newRow("tiled") << 1 << points
                           << QList<QRgb>{two, two, desktopColour, desktopColour, one, one, two, desktopColour};
}

void DesktopWallpaper::skippedPixelsShowTheColour()
{
    QFETCH(int, tile);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QRgb>, colours);
    const QString path = writeBitmap(rleBitmapFile());
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(QPoint(10, 10), tile));

    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(desktop->shown.size(), 1);
    QStringList actual;
    QStringList expected;
    for (qsizetype i = 0; i < points.size(); ++i) {
        actual.append(describe(points[i], desktop->shown.at(0).pixel(points[i])));
        expected.append(describe(points[i], colours[i]));
    }
    QCOMPARE(actual, expected);
}

void DesktopWallpaper::bandsMatchTheWholePicture_data()
{
    QTest::addColumn<bool>("rle");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QPoint>("origin");  // as WIN.INI gives it: no 0, so never centred
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("bandRows");  // 0: the picture's own

    const QSize screen(300, 200);
    QTest::newRow("once, inside") << false << screen << QSize(101, 61) << QPoint(37, 23) << 0 << 7;
    QTest::newRow("once, off the top left") << false << screen << QSize(101, 61) << QPoint(-50, -30) << 0 << 7;
    QTest::newRow("once, off the bottom right") << false << screen << QSize(101, 61) << QPoint(250, 170) << 0 << 1;
    QTest::newRow("once, larger than the screen") << false << screen << QSize(333, 211) << QPoint(-10, -5) << 0 << 0;
    QTest::newRow("tiled, negative origin") << false << screen << QSize(101, 61) << QPoint(-70, -40) << 1 << 7;
    QTest::newRow("tiled, origin past the screen") << false << screen << QSize(101, 61) << QPoint(1000, 700) << 1 << 0;
    QTest::newRow("tiled, a tiny tile") << false << screen << QSize(3, 5) << QPoint(1, 2) << 1 << 0;
    QTest::newRow("tiled, wider than the screen") << false << screen << QSize(333, 211) << QPoint(290, 190) << 1 << 13;
    QTest::newRow("RLE, once, inside") << true << screen << QSize(150, 90) << QPoint(37, 23) << 0 << 7;
    QTest::newRow("RLE, once, off the top left") << true << screen << QSize(150, 90) << QPoint(-50, -30) << 0 << 0;
    QTest::newRow("RLE, once, off the bottom right") << true << screen << QSize(150, 90) << QPoint(250, 170) << 0 << 1;
    QTest::newRow("RLE, tiled") << true << screen << QSize(150, 90) << QPoint(-70, 41) << 1 << 7;
    QTest::newRow("RLE, tiled, a small tile") << true << screen << QSize(7, 10) << QPoint(3, 4) << 1 << 0;
    QTest::newRow("RLE, tiled, wider than the screen")
        << true << screen << QSize(333, 211) << QPoint(290, 190) << 1 << 13;
}

// Every pixel of the screen, against the whole bitmap decoded at once.
void DesktopWallpaper::bandsMatchTheWholePicture()
{
    QFETCH(bool, rle);
    QFETCH(QSize, screen);
    QFETCH(QSize, bitmap);
    QFETCH(QPoint, origin);
    QFETCH(int, tile);
    QFETCH(int, bandRows);
    desktop = std::make_unique<RecordingDesktop>(screen);
    desktop->bandRows = bandRows;
    const QString path = writeBitmap(rle ? stripedRleBitmap(bitmap) : wallpaperBitmap(bitmap));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, tile));

    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(desktop->shown.size(), 1);
    QCOMPARE(
        firstDifference(desktop->shown.at(0), composedScreen(screen, DibReader(path).read(), origin, tile != 0), 0),
        QString());
}

void DesktopWallpaper::picturesComposeOverTheColour_data()
{
    QTest::addColumn<QString>("fileName");  // Qt's writer picks the format by it; GIF is made by convert
    QTest::addColumn<int>("quality");       // Qt's writer's: 100 makes WebP lossless
    QTest::addColumn<QPoint>("origin");     // as WIN.INI gives it: no 0, so never centred
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("tolerance");  // the rounding of over; for lossy formats the decoders' difference

    QTest::newRow("PNG with alpha, once") << QStringLiteral("paper.png") << 90 << QPoint(37, 23) << 0 << 1;
    QTest::newRow("PNG with alpha, tiled") << QStringLiteral("paper.png") << 90 << QPoint(-20, 15) << 1 << 1;
    QTest::newRow("JPEG, once") << QStringLiteral("paper.jpg") << 90 << QPoint(250, 170) << 0 << 3;
    QTest::newRow("JPEG, tiled") << QStringLiteral("paper.jpg") << 90 << QPoint(-20, 15) << 1 << 3;
    QTest::newRow("WebP lossless with alpha, once") << QStringLiteral("paper.webp") << 100 << QPoint(5, 150) << 0 << 1;
    QTest::newRow("WebP lossy, tiled") << QStringLiteral("paper.webp") << 80 << QPoint(11, -7) << 1 << 3;
    QTest::newRow("TIFF with alpha, once") << QStringLiteral("paper.tif") << 90 << QPoint(-30, 9) << 0 << 1;
    QTest::newRow("GIF with a transparent colour, tiled") << QStringLiteral("paper.gif") << 0 << QPoint(3, 4) << 1 << 1;
}

// Every pixel of the screen, against convert's decode of the picture
// composed over the desktop colour. The picture is decoded once for all the
// bands: the desktop removes the file after the first.
void DesktopWallpaper::picturesComposeOverTheColour()
{
    QFETCH(QString, fileName);
    QFETCH(int, quality);
    QFETCH(QPoint, origin);
    QFETCH(int, tile);
    QFETCH(int, tolerance);
    const QSize screen(300, 200);
    const QString path = windir->filePath(fileName);
    QString error;
    if (fileName.endsWith(QLatin1String(".gif"))) {
        const QString png = windir->filePath(QStringLiteral("source.png"));
        QVERIFY(gradedPicture(QSize(63, 45)).save(png));
        (void)runConvert({png, path}, windir->path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        QVERIFY(gradedPicture(QSize(63, 45)).save(path, nullptr, quality));
    }
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, tile));
    const QImage decoded = independentDecode(path, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    desktop = std::make_unique<RemovingDesktop>(screen, path);
    desktop->bandRows = 7;

    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(desktop->shown.size(), 1);
    QCOMPARE(firstDifference(desktop->shown.at(0), composedScreen(screen, decoded, origin, tile != 0), tolerance),
             QString());
}

void DesktopWallpaper::startsNoThread_data()
{
    QTest::addColumn<bool>("rle");
    QTest::addColumn<int>("tile");
    QTest::newRow("once") << false << 0;
    QTest::newRow("tiled") << false << 1;
    QTest::newRow("RLE, once") << true << 0;
    QTest::newRow("RLE, tiled") << true << 1;
}

// Bands and pieces large enough that a painter would hand them to a pool of
// threads; composing them is plain copying, in the caller's thread.
void DesktopWallpaper::startsNoThread()
{
    QFETCH(bool, rle);
    QFETCH(int, tile);
    desktop = std::make_unique<RecordingDesktop>(QSize(1600, 1000));
    const QSize bitmap(1200, 800);
    const QString path = writeBitmap(rle ? stripedRleBitmap(bitmap) : wallpaperBitmap(bitmap));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(QPoint(-300, 250), tile));

    // Idle threads that a pool kept from earlier work end here, so that any
    // the set starts show in the count.
    QThreadPool::globalInstance()->waitForDone();
    const int before = threadCount();
    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(threadCount(), before);
    QCOMPARE(desktop->shown.size(), 1);
}

void DesktopWallpaper::noWallpaperShowsTheColour_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("(なし)") << QStringLiteral("(なし)");
    QTest::newRow("(NONE)") << QStringLiteral("(NONE)");
    QTest::newRow("(none)") << QStringLiteral("(none)");
}

void DesktopWallpaper::noWallpaperShowsTheColour()
{
    QFETCH(QString, path);
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(QPoint(10, 10), 1));

    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    QCOMPARE(desktop->shown.size(), 1);
    QImage plain(QSize(640, 480), QImage::Format_RGB32);
    plain.fill(desktopColour);
    QVERIFY(desktop->shown.at(0) == plain);
}

void DesktopWallpaper::readsTheOriginAtEachCall()
{
    const QSize bitmap(101, 61);
    const QString path = writeBitmap(wallpaperBitmap(bitmap));
    const QString winIniPath = windir->filePath(QStringLiteral("WIN.INI"));
    writeBytes(winIniPath, wallpaperWinIni(QPoint(300, 200), 0));
    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);
    writeBytes(winIniPath, wallpaperWinIni(QPoint(10, 20), 0));
    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, 0), 1);

    QCOMPARE(desktop->shown.size(), 2);
    comparePixels(desktop->shown.at(1), {{10, 20}, {300, 200}}, QPoint(10, 20), bitmap, false);
}

void DesktopWallpaper::storesThePathWhenAsked_data()
{
    QTest::addColumn<QString>("path");  // a file name in the Windows directory, or as it stands
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QStringList>("writes");  // "<pictures shown by then> section:key=value"

    QTest::newRow("bitmap, flag 1") << QStringLiteral("paper.bmp") << 1u
                                    << QStringList{QStringLiteral("1 Desktop:Wallpaper=<dir>/paper.bmp")};
    QTest::newRow("bitmap, flag 0") << QStringLiteral("paper.bmp") << 0u << QStringList{};
    QTest::newRow("(なし), flag 1") << QStringLiteral("(なし)") << 1u
                                    << QStringList{QStringLiteral("1 Desktop:Wallpaper=(なし)")};
    QTest::newRow("(None), other flags only") << QStringLiteral("(None)") << 2u << QStringList{};
}

void DesktopWallpaper::storesThePathWhenAsked()
{
    QFETCH(QString, path);
    QFETCH(unsigned, flags);
    QFETCH(QStringList, writes);
    const QString bitmapPath = writeBitmap(wallpaperBitmap(QSize(8, 8)));
    if (path == QLatin1String("paper.bmp"))
        path = bitmapPath;
    writes.replaceInStrings(QStringLiteral("<dir>"), windir->path());

    const WritesAfterShowing log(*desktop);
    SetLastErrorText(QStringLiteral("an earlier call's reason"));
    QCOMPARE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, flags), 1);
    QCOMPARE(log.lines, writes);
    // A call that succeeds leaves no reason behind.
    QCOMPARE(GetLastErrorText(), QString());
}

void DesktopWallpaper::failsAndChangesNothing_data()
{
    QTest::addColumn<QString>("bitmap");  // what paper.bmp holds; empty: no such file
    QTest::addColumn<QString>("path");    // "paper.bmp" names that file
    QTest::addColumn<unsigned>("action");
    QTest::addColumn<QString>("desktopKind");  // "", "failing", "truncating"
    QTest::addColumn<QString>("reason");       // what GetLastErrorText then starts with; "%1": the bitmap's path

    const QString paper = QStringLiteral("paper.bmp");
    const QString cannotLoad = QStringLiteral("cannot load the bitmap \"%1\": ");
    const QString refused = QStringLiteral("recording desktop: refused");
    QTest::newRow("missing file") << QString() << paper << SPI_SETDESKWALLPAPER << QString() << cannotLoad;
    QTest::newRow("not a bitmap") << QStringLiteral("text") << paper << SPI_SETDESKWALLPAPER << QString() << cannotLoad;
    QTest::newRow("empty path") << QStringLiteral("bitmap") << QString() << SPI_SETDESKWALLPAPER << QString()
                                << QStringLiteral("no bitmap named");
    QTest::newRow("another action") << QStringLiteral("bitmap") << paper << SPI_SETDESKWALLPAPER + 1 << QString()
                                    << QStringLiteral("action 21 ");
    QTest::newRow("desktop refuses") << QStringLiteral("bitmap") << paper << SPI_SETDESKWALLPAPER
                                     << QStringLiteral("failing") << refused;
    QTest::newRow("desktop refuses, no wallpaper")
        << QString() << QStringLiteral("(なし)") << SPI_SETDESKWALLPAPER << QStringLiteral("failing") << refused;
    // The desktop could only say it could not draw; the bitmap says why.
    QTest::newRow("bitmap cut short while drawing")
        << QStringLiteral("bitmap") << paper << SPI_SETDESKWALLPAPER << QStringLiteral("truncating")
        << QStringLiteral("cannot decode the bitmap \"%1\": ");
}

void DesktopWallpaper::failsAndChangesNothing()
{
    QFETCH(QString, bitmap);
    QFETCH(QString, path);
    QFETCH(unsigned, action);
    QFETCH(QString, desktopKind);
    QFETCH(QString, reason);
    const QString bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    if (bitmap == QLatin1String("bitmap"))
        writeBytes(bitmapPath, wallpaperBitmap(QSize(200, 150)));
    else if (bitmap == QLatin1String("text"))
        writeBytes(bitmapPath, "[Desktop]\r\nWallpaper=(None)\r\n");
    if (path == QLatin1String("paper.bmp"))
        path = bitmapPath;
    const QString winIniPath = windir->filePath(QStringLiteral("WIN.INI"));
    const QByteArray before = wallpaperWinIni(QPoint(300, 200), 0);
    writeBytes(winIniPath, before);
    std::unique_ptr<TruncatingDesktop> truncating;
    if (desktopKind == QLatin1String("truncating"))
        truncating = std::make_unique<TruncatingDesktop>(QSize(640, 480), bitmapPath);
    desktop->failing = desktopKind == QLatin1String("failing");

    const RecordingProfileWrites writes;
    QCOMPARE(SystemParametersInfo(action, 0, path, SPIF_UPDATEINIFILE), 0);
    QVERIFY2(GetLastErrorText().startsWith(reason.arg(bitmapPath)), qPrintable(GetLastErrorText()));
    QCOMPARE(writes.lines(), QStringList());
    QVERIFY(desktop->shown.isEmpty());
    QVERIFY(!truncating || truncating->shown.isEmpty());
    QCOMPARE(readBytes(winIniPath), before);
}

QTEST_GUILESS_MAIN(DesktopWallpaper)
#include "tst_desktopwallpaper.moc"

void DesktopWallpaper::composesOnlyWhatMayBeTransparent_data()
{
    QTest::addColumn<bool>("mayBeTransparent");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<QRgb>("shown");
    const QRgb composed = 0xFF406050;  // the pixel over 0xFF008080
    QTest::newRow("opaque, once") << false << false << HalfClearPicture::pixel;
    QTest::newRow("opaque, tiled") << false << true << HalfClearPicture::pixel;
    QTest::newRow("may be transparent, once") << true << false << composed;
    QTest::newRow("may be transparent, tiled") << true << true << composed;
}

// A picture whose header says it is opaque is copied as decoded, with no pass
// over its pixels; one that may be transparent shows the colour beneath.
void DesktopWallpaper::composesOnlyWhatMayBeTransparent()
{
    QFETCH(bool, mayBeTransparent);
    QFETCH(bool, tiled);
    QFETCH(QRgb, shown);
    HalfClearPicture bitmap(mayBeTransparent);
    WallpaperPicture picture(QSize(100, 80), 0xFF008080, &bitmap, QPoint(10, 20), tiled);
    QImage band(100, 40, ImageSource::imageFormat);
    band.fill(0xFF008080);
    QVERIFY(picture.drawBand(band, QPoint(0, 20)));
    const auto stored = [&](int x, int y) { return reinterpret_cast<const QRgb*>(band.constScanLine(y))[x]; };
    QCOMPARE(stored(10, 0), shown);
    QCOMPARE(stored(49, 29), shown);
    QCOMPARE(stored(50, 0), tiled ? shown : 0xFF008080);
}
