// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview: geometry for several screens and origins, the origin read
// back without drift, the bitmap dragged with the mouse, the information box
// (with why a picture cannot be shown), pictures that are no bitmaps shown,
// placed and set, and the files that cannot be shown.

#include "core/previewmath.h"
#include "forms/application.h"
#include "forms/numbertext.h"
#include "forms/screen.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/recordingdesktop.h"
#include "platform/dib/dibfixtures.h"
#include "platform/image/picturefixtures.h"
#include "platform/syscolors.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"
#include "windowfixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// The part of the bitmap image that lies on the preview, image pixels.
QRect partOnPreview(const MainWindow& w)
{
    // Shifting the preview's rectangle by minus the image's position turns it into image pixels.
    // An image placed at x = -20 therefore has its visible part begin at image column 20, and one
    // lying wholly outside gives an empty rectangle.
    const QWidget* image = w.BmpPicture.widget();
    return QRect(QPoint(0, 0), image->size()) & w.Back_Screen.widget()->rect().translated(-image->pos());
}

// The opaque form of the 0x3060C0 that the alpha rows pass to solidPicture. Rows that pass no
// colour are compared with it too, so it has to agree with the fixture's default.
constexpr QRgb pictureColour = 0xFF3060C0;
// RGB(0, 128, 128) with the alpha byte set, because QImage::pixel returns alpha as well and the
// comparisons are exact.
constexpr QRgb teal = 0xFF008080;

// Each channel within a step or two, as a JPEG of one colour comes back.
bool nearly(QRgb a, QRgb b)
{
    // Alpha gets no tolerance: a clear pixel must not pass for an opaque one of the same colour.
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2 &&
           qAlpha(a) == qAlpha(b);
}

QString originLabel(int x, int y)
{
    // Str puts a blank where a minus sign would stand, so 37 reads "X= 37" and -12 reads "X=-12".
    // Both texts go into one arg call, which fills the two places in a single pass.
    return QStringLiteral("WallPapar\n  Origin\n    X=%1\n    Y=%2").arg(Str(qint64(x)), Str(qint64(y)));
}

}  // namespace

class Preview : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each data row and cleanup after it, also when the row failed, so
    // no window or file is carried from one row to the next.
    void init();
    void cleanup();
    void geometry_data();
    void geometry();
    void originComesBackWithoutDrift_data();
    void originComesBackWithoutDrift();
    void unshowableBitmaps_data();
    void unshowableBitmaps();
    void topDownBitmapIsShown();
    void otherPicturesAreShownAndSet_data();
    void otherPicturesAreShownAndSet();
    void aPictureIsOpenedOnceToShowAndOnceToSet_data();
    void aPictureIsOpenedOnceToShowAndOnceToSet();
    void bitmapInformation_data();
    void bitmapInformation();
    void dragging_data();
    void dragging();
    void otherButtonsOnTheBitmap_data();
    void otherButtonsOnTheBitmap();
    void doubleClickReadsWinIniAgain();

private:
    // Writes WIN.INI and brings up the window from it. A null wallpaper, the default, stands for
    // the file named by the bitmap member.
    void load(int x, int y, const QString& wallpaper = {});
    // Mouse events are sent to the native window, not to a widget, so that Qt itself picks the
    // control under the pointer. The positions passed along must then be in window pixels, which
    // is what inWindow gives.
    QWindow* window() const { return w->KELVOIN.hWnd()->windowHandle(); }
    QPoint inWindow(const Control& control, QPoint pixels) const
    {
        return control.widget()->mapTo(w->KELVOIN.hWnd(), pixels);
    }
    // The window is declared after the helpers it works with, so even without cleanup it would be
    // destroyed before them.
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<RecordingMessageBoxes> boxes;
    std::unique_ptr<RecordingDesktop> desktop;
    std::unique_ptr<MainWindow> w;
    // Path of the picture that load names in WIN.INI by default. It is set anew for each row, and
    // dragging points it at another file before loading.
    QString bitmap;
};

void Preview::init()
{
    // The directory comes first because the picture's path is made from it below.
    windows = std::make_unique<TemporaryWindowsDir>();
    boxes = std::make_unique<RecordingMessageBoxes>();
    // The recorded desktop is 640 x 480 whatever screen metrics a test sets for the preview; the
    // corner positions of the pictures set on it are worked out from this size.
    desktop = std::make_unique<RecordingDesktop>(QSize(640, 480));
    // The title the information box is expected to carry.
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));
    bitmap = windows->filePath(QStringLiteral("pic.bmp"));
    writeBytes(bitmap, solidBitmap(320, 200));
}

void Preview::cleanup()
{
    // The window goes first, while the recorders and the directory it was loaded with still stand.
    w.reset();
    desktop.reset();
    boxes.reset();
    windows.reset();
}

void Preview::load(int x, int y, const QString& wallpaper)
{
    // The profile has to be on disk before Form_Load runs, since the wallpaper and origin a test
    // asks for reach the window through it. The test is for null, not for empty, so an empty name
    // could still be passed on purpose.
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIni(wallpaper.isNull() ? bitmap : wallpaper, x, y));
    w = std::make_unique<MainWindow>();
    w->Form_Load();
    // The splash would stand over the window for its first seconds.
    w->STARTFRM.Unload();
}

void Preview::geometry_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("origin");
    const QList<QPair<const char*, QSize>> screens{{"640x480", {640, 480}},
                                                   {"1024x768", {1024, 768}},
                                                   {"1920x1080", {1920, 1080}},
                                                   {"two monitors 1920+1280x1080", {3200, 1080}}};
    // A zero centres its own axis only: (0, 40) is centred across and placed 40 down. (-12, -5)
    // starts the picture off the preview's left and top.
    const QList<QPoint> origins{{0, 0}, {0, 40}, {37, 12}, {-12, -5}};
    for (const auto& [name, size] : screens) {
        for (const QPoint& o : origins)
            QTest::addRow("%s at (%d,%d)", name, o.x(), o.y()) << size << o;
    }
}

void Preview::geometry()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, origin);
    // Must stand before load and until the test ends, so that the window is sized and checked with
    // the same screen. The two 15s are the twips per pixel across and down.
    const ScopedScreenMetrics metrics({screen, 15, 15});
    load(origin.x(), origin.y());

    // The preview keeps a width of 4335 twips and takes its height from the screen's proportions.
    // For 640 x 480 that is 4335 * 480 / 640 = 3251.25.
    const double height = 4335.0 * screen.height() / screen.width();
    QVERIFY(qAbs(w->Back_Screen.height() - height) < 0.01);
    QCOMPARE(w->Back_Screen.width(), 4335.0);
    // Preview twips per screen twip. For 640 x 480 this is 3251.25 / 7200 = 0.4515625, so the 320
    // pixel wide bitmap becomes 320 * 0.4515625 * 15 = 2167.5 twips wide.
    const double scale = height / (screen.height() * 15.0);
    QVERIFY(qAbs(w->PreviewScale - scale) < 1e-6);
    const QRectF image = w->BmpPicture.geometry();
    QVERIFY(qAbs(image.width() - 320 * scale * 15) < 0.01);
    QVERIFY(qAbs(image.height() - 200 * scale * 15) < 0.01);
    // On 640 x 480 an origin of 0 gives (4335 - 2167.5) / 2 = 1083.75 twips, and an origin of 37
    // gives 37 * 0.4515625 * 15, about 250.62.
    const double left = origin.x() == 0 ? (4335 - image.width()) / 2 : origin.x() * scale * 15;
    const double top = origin.y() == 0 ? (w->Back_Screen.height() - image.height()) / 2 : origin.y() * scale * 15;
    QVERIFY2(qAbs(image.left() - left) < 0.01, qPrintable(QString::number(image.left())));
    QVERIFY2(qAbs(image.top() - top) < 0.01, qPrintable(QString::number(image.top())));
    // A centred axis keeps its 0 here; the offset worked out for drawing does not replace the
    // profile's value.
    QCOMPARE(QPoint(w->OriginX, w->OriginY), origin);
    QCOMPARE(w->Label2.caption(), originLabel(origin.x(), origin.y()));

    QCOMPARE(w->KELVOIN.caption(), bitmap);
    QVERIFY(w->BmpPicture.isVisible());
    // Decoded at the image's size, and only the part that lies on the preview.
    QCOMPARE(w->BmpPicture.renderedPart(), partOnPreview(*w));
    QCOMPARE(w->BmpPicture.rendered().size(), partOnPreview(*w).size());
    QCOMPARE(w->Back_Screen.backColor(), RGB(0, 128, 128));
    QVERIFY2(w->KELVOIN.scaleHeight() >= w->Back_Screen.top() + w->Back_Screen.height() + 30,
             "the window shows the whole preview and its frame");
}

void Preview::originComesBackWithoutDrift_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("origin");
    // Most of these widths give a scale with no exact binary form, which is where rounding errors
    // would show. The widest one is much wider than it is high.
    for (const QSize& screen : {QSize(640, 480), QSize(1024, 768), QSize(1280, 1024), QSize(1366, 768),
                                QSize(1920, 1080), QSize(3840, 2160), QSize(5760, 1080)}) {
        // Zero is left out because it asks for centring, not for a place. The large values magnify
        // an error in the scale until it would amount to a whole pixel.
        for (const int origin : {1, 37, -12, 1500, 100000, -250000})
            QTest::addRow("%dx%d, %d", screen.width(), screen.height(), origin) << screen << origin;
    }
}

void Preview::originComesBackWithoutDrift()
{
    QFETCH(QSize, screen);
    QFETCH(int, origin);
    const ScopedScreenMetrics metrics({screen, 15, 15});
    load(origin, origin);
    QCOMPARE(w->OriginX, origin);
    QCOMPARE(w->OriginY, origin);
    // One more update must change nothing. A quotient a hair below 37, cut to a whole number,
    // would come back as 36, and repeated updates could then creep.
    w->UpdateOriginLabel();
    QCOMPARE(w->OriginX, origin);
    QCOMPARE(w->OriginY, origin);
}

void Preview::unshowableBitmaps_data()
{
    QTest::addColumn<QString>("file");  // in the Windows directory; made by the test
    QTest::addColumn<QByteArray>("content");
    QByteArray huge = solidBitmap(4, 4);
    // Byte 18 holds the width: 14 bytes of file header, then the 4 byte size of the information
    // header. The pixel data stays that of a 4 x 4 bitmap, so only the claimed width is out of
    // range.
    qToLittleEndian<qint32>(2147483647, huge.data() + 18);
    QByteArray negativeWidth = solidBitmap(4, 4);
    qToLittleEndian<qint32>(-4, negativeWidth.data() + 18);
    // A sound RLE4 file of 4 KB whose rows claim 16.7 million pixels: too wide
    // for the preview, so it is never decoded.
    DibFixture wide;
    // 16777215 pixels a row, while the encoded data below covers just 255 of them.
    wide.width = (1 << 24) - 1;
    wide.height = 1000;
    wide.bitCount = 4;
    // Compression 2 is RLE4, which goes with the 4 bits per pixel and the 16 colours.
    wide.compression = 2;
    wide.palette = dibPalette(16);
    // Each row is a run of 255 pixels alternating between colours 1 and 2, then 0, 0 to end the
    // line; the last pair 0, 1 ends the bitmap. That makes 1000 * 4 + 2 = 4002 bytes.
    wide.bits = dibBytes({255, 0x12, 0, 0}).repeated(1000) + dibBytes({0, 1});
    // Its header is whole, so it is sized and placed; its pixels are not.
    const QByteArray png = solidPicture("PNG", {320, 200});
    // Empty content means that the test creates no file at all.
    QTest::newRow("missing file") << "gone.bmp" << QByteArray();
    QTest::newRow("not a bitmap") << "notes.bmp" << QByteArray(200, 'x');
    QTest::newRow("shorter than the header") << "short.bmp" << solidBitmap(4, 4).left(20);
    QTest::newRow("width 2147483647") << "huge.bmp" << huge;
    QTest::newRow("negative width") << "negative.bmp" << negativeWidth;
    QTest::newRow("RLE4 16.7 million pixels wide") << "wide.rle" << wide.bytes();
    QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2);
    // "<dir>" and "<fifo>" are marks for the test, not contents to write.
    QTest::newRow("a directory") << "dir.bmp" << QByteArray("<dir>");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // loader that simply opened it would hang the test.
    QTest::newRow("a FIFO") << "fifo.bmp" << QByteArray("<fifo>");
    // "(なし)" is the profile's word for no wallpaper. It counts by how the value begins, so the
    // next row, with an old name after it, means the same.
    QTest::newRow("none") << "(なし)" << QByteArray();
    QTest::newRow("none, with more after it") << "(なし) old.bmp" << QByteArray();
}

void Preview::unshowableBitmaps()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    // The "(なし)" rows go into the profile as they are; joined to the directory they would become
    // the name of a missing file and would get a reason.
    QString path = file.startsWith(QStringLiteral("(なし)")) ? file : windows->filePath(file);
    if (content == "<dir>")
        QVERIFY(QDir().mkdir(path));
    else if (content == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (!content.isEmpty())
        writeBytes(path, content);
    load(0, 0, path);
    QCOMPARE(w->KELVOIN.caption(), QStringLiteral("（壁紙なし）"));
    QVERIFY(!w->BmpPicture.isVisible());
    QVERIFY(w->BmpPicture.picture().isNull());
    QCOMPARE(w->Back_Screen.backColor(), RGB(0, 128, 128));
    // Loading stays silent: the failure is kept in NoWallpaperReason and told when the information
    // box is asked for.
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(w->Label2.caption(), originLabel(0, 0));
    // Each file that cannot be shown has a reason for the information box;
    // no wallpaper asked for has none.
    QVERIFY2(w->NoWallpaperReason.isEmpty() == file.startsWith(QStringLiteral("(なし)")),
             qPrintable(w->NoWallpaperReason));
}

void Preview::topDownBitmapIsShown()
{
    // A negative height marks a bitmap whose rows are stored from the top down.
    writeBytes(bitmap, solidBitmap(320, -200));
    load(0, 0);
    QCOMPARE(w->KELVOIN.caption(), bitmap);
    QVERIFY(w->BmpPicture.isVisible());
    QVERIFY(w->BmpPicture.height() > 0);
    // The header's sign is kept in BmpHeight, so code that sizes the picture has to take the
    // absolute value, as the positive height checked above shows.
    QCOMPARE(w->BmpHeight, -200);
}

void Preview::otherPicturesAreShownAndSet_data()
{
    QTest::addColumn<QString>("file");  // in the Windows directory
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");
    // The right half of the picture is fully transparent, and the desktop's colour must show
    // there.
    QTest::addColumn<bool>("clearRightHalf");
    QTest::newRow("PNG") << "sea.png" << solidPicture("PNG", {320, 200}) << QSize(320, 200) << false;
    QTest::newRow("JPEG") << "sea.jpg" << solidPicture("JPG", {300, 180}) << QSize(300, 180) << false;
    QTest::newRow("PNG with alpha") << "sea.png" << solidPicture("PNG", {64, 48}, 0x3060C0, true) << QSize(64, 48)
                                    << true;
    // Read by what it holds, not by its name.
    QTest::newRow("PNG named .bmp") << "sea.bmp" << solidPicture("PNG", {200, 120}) << QSize(200, 120) << false;
}

// Sized by its own header, placed at the origin, drawn; the right button on
// it centres it and sets the desktop, its clear pixels the desktop's colour.
void Preview::otherPicturesAreShownAndSet()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(bool, clearRightHalf);
    const QString path = windows->filePath(file);
    writeBytes(path, content);
    // Neither axis is centred at (37, 12), so the centring by the right button further down is a
    // visible change on both.
    load(37, 12, path);

    QCOMPARE(w->KELVOIN.caption(), path);
    QVERIFY(w->BmpPicture.isVisible());
    // Taken from the picture's own header: the origin and the preview's scale have no part in it.
    QCOMPARE(QSize(w->BmpWidth, w->BmpHeight), size);
    QCOMPARE(w->BmpPicture.width(), size.width() * w->PreviewScale * 15.0);
    QCOMPARE(w->BmpPicture.height(), size.height() * w->PreviewScale * 15.0);
    QVERIFY(qAbs(w->BmpPicture.left() - 37 * w->PreviewScale * 15) < 0.01);
    QVERIFY(qAbs(w->BmpPicture.top() - 12 * w->PreviewScale * 15) < 0.01);
    QCOMPARE(w->BmpPicture.renderedPart(), partOnPreview(*w));
    // The origin is positive, so the first rendered pixel is the picture's own top left corner,
    // which is opaque in the alpha row too.
    QVERIFY(nearly(w->BmpPicture.rendered().pixel(0, 0), pictureColour));

    // One pixel inside the picture, so that the press lands on it and not on the preview behind,
    // where the right button opens the information box.
    const QPoint press = inWindow(w->BmpPicture, QPoint(1, 1));
    QTest::mousePress(window(), Qt::RightButton, {}, press);
    QTest::mouseRelease(window(), Qt::RightButton, {}, press);
    QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(0, 0));
    QCOMPARE(desktop->shown.size(), 1);
    const QImage& shown = desktop->shown.at(0);
    // Centred on the 640 x 480 desktop, a 320 x 200 picture starts at (160, 140) and its last
    // pixel lies at (479, 339).
    const QPoint corner((640 - size.width()) / 2, (480 - size.height()) / 2);
    const QPoint farCorner = corner + QPoint(size.width() - 1, size.height() - 1);
    QVERIFY(nearly(shown.pixel(corner), pictureColour));
    // The pixels diagonally outside both corners must be background, which fixes the picture's
    // place and size to the pixel.
    QCOMPARE(shown.pixel(corner - QPoint(1, 1)), teal);
    QCOMPARE(shown.pixel(farCorner + QPoint(1, 1)), teal);
    if (clearRightHalf)
        QCOMPARE(shown.pixel(farCorner), teal);
    else
        QVERIFY(nearly(shown.pixel(farCorner), pictureColour));
    QVERIFY(boxes->shown.isEmpty());
}

void Preview::aPictureIsOpenedOnceToShowAndOnceToSet_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("PNG") << solidPicture("PNG", {320, 200});
    QTest::newRow("JPEG") << solidPicture("JPG", {300, 180});
    QTest::newRow("PNG with alpha") << solidPicture("PNG", {64, 48}, 0x3060C0, true);
}

// The preview's header and pixels come from one source; setting the desktop
// opens the file once more, to read it as it is now. The first bytes that
// tell its kind are read once before each (no plugin opens it to be asked).
void Preview::aPictureIsOpenedOnceToShowAndOnceToSet()
{
    QFETCH(QByteArray, content);
    // No extension at all, so the kind can be told only from the bytes.
    const QString path = windows->filePath(QStringLiteral("sea"));
    writeBytes(path, content);
    // Counting starts after the file is written, so the test's own write is not among the opens.
    FileOpenCount opens(path);
    load(0, 0, path);
    QVERIFY(w->BmpPicture.isVisible());
    // One open for the bytes that tell the kind, one for header and pixels together. The second
    // take below expects 2 again, so taking the count has to start it anew.
    QCOMPARE(opens.take(), 2);

    const QPoint press = inWindow(w->BmpPicture, QPoint(1, 1));
    QTest::mousePress(window(), Qt::RightButton, {}, press);
    QTest::mouseRelease(window(), Qt::RightButton, {}, press);
    QCOMPARE(desktop->shown.size(), 1);
    QCOMPARE(opens.take(), 2);
}

void Preview::bitmapInformation_data()
{
    QTest::addColumn<QByteArray>("file");  // empty: "(なし)", no header ever read
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");  // what the reason below the text says; empty: there is none
    const QString display = QStringLiteral("Display =\t1280 * 1024");
    // The three fields are taken from their places whatever the rest holds.
    QByteArray raw(40, 'x');
    // Bytes 18, 22 and 28 are the places of width, height and bits per pixel in a bitmap file with
    // the usual 40 byte information header.
    qToLittleEndian<qint32>(7, raw.data() + 18);
    qToLittleEndian<qint32>(-9, raw.data() + 22);
    qToLittleEndian<qint16>(4, raw.data() + 28);
    // The last number is 2 to the power of the depth: 24 bits give 16777216, 8 give 256, 4 give
    // 16, and a depth of 0, with no header read, gives 1.
    QTest::newRow("24-bit bitmap") << solidBitmap(320, 200)
                                   << QStringLiteral("WallPaper =\t320 * 200 *  16777216\n") + display << QString();
    // Other pictures give the depth of their samples, counted as colours too.
    QTest::newRow("JPEG") << solidPicture("JPG", {300, 180})
                          << QStringLiteral("WallPaper =\t300 * 180 *  16777216\n") + display << QString();
    // Alpha makes the depth 32, and 2 to the power 32 no longer fits a 32-bit integer.
    QTest::newRow("PNG with alpha") << solidPicture("PNG", {64, 48}, 0x3060C0, true)
                                    << QStringLiteral("WallPaper =\t64 * 48 *  4294967296\n") + display << QString();
    // No wallpaper is what "(なし)" asks for: nothing failed.
    QTest::newRow("header never read") << QByteArray() << QStringLiteral("WallPaper =\t0 * 0 *  1\n") + display
                                       << QString();
    // A picture the preview cannot show says why below the values it has.
    QTest::newRow("fields of a file that is no bitmap")
        << raw << QStringLiteral("WallPaper =\t7 * -9 *  16\n") + display << QStringLiteral("The file is not a bitmap");
    // 9000 * 8000 pixels at 4 bytes each are 288000000 bytes, above the 268435456 of 256 MB. The
    // header can still be read, so the box has its values.
    QTest::newRow("GIF over the decode limit")
        << hugeGif(9000, 8000) << QStringLiteral("WallPaper =\t9000 * 8000 *  256\n") + display
        << QStringLiteral("A 9000 x 8000 picture is too large to decode (the limit is 256 MB decoded)");
    // The four bytes are 0x0FFFFFFF in little endian order, a width of 268435455.
    QTest::newRow("header beyond the preview")
        << solidBitmap(1, 1).replace(18, 4, QByteArray("\xFF\xFF\xFF\x0F", 4))
        << QStringLiteral("WallPaper =\t268435455 * 1 *  16777216\n") + display
        << QStringLiteral("ビットマップの大きさ 268435455 × 1 はプレビューに表示できません。");
    // Two bytes are enough to look like a bitmap but hold none of the three fields, so they read
    // as 0, 0 and a depth of 0.
    QTest::newRow("file too short for a header")
        << QByteArray("BM") << QStringLiteral("WallPaper =\t0 * 0 *  1\n") + display
        << QStringLiteral("ファイルがビットマップのヘッダーより短く、大きさを読めません。");
}

void Preview::bitmapInformation()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const ScopedScreenMetrics metrics({{1280, 1024}, 15, 15});
    // The row's bytes replace the bitmap made by init under the same .bmp name, whatever kind of
    // picture they are.
    if (!file.isEmpty())
        writeBytes(bitmap, file);
    load(0, 0, file.isEmpty() ? QStringLiteral("(なし)") : bitmap);
    // A right press on the preview well away from the centred bitmap.
    QTest::mousePress(window(), Qt::RightButton, {}, inWindow(w->Back_Screen, QPoint(2, 2)));
    QTest::mouseRelease(window(), Qt::RightButton, {}, inWindow(w->Back_Screen, QPoint(2, 2)));
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown.at(0).text, text);
    QCOMPARE(boxes->shown.at(0).style, MB_OK);
    QCOMPARE(boxes->shown.at(0).title, QStringLiteral("Kelvo Ver2.3"));
    // A row without a reason demands that the box has none; otherwise the text only has to occur
    // in it.
    QVERIFY2(reason.isEmpty() ? boxes->shown.at(0).reason.isEmpty() : boxes->shown.at(0).reason.contains(reason),
             qPrintable(boxes->shown.at(0).reason));
    if (!reason.isEmpty())
        QCOMPARE(w->KELVOIN.caption(), QStringLiteral("（壁紙なし）"));
}

void Preview::dragging_data()
{
    QTest::addColumn<QString>("target");  // what the bitmap is let go over
    QTest::addColumn<QPoint>("at");       // pixels inside the target; for the bitmap, from the press point
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QByteArray>("format");  // of the picture dragged; empty: the bitmap
    QTest::newRow("onto the preview") << "Back_Screen" << QPoint(150, 100) << true << QByteArray();
    // The bitmap is gripped 10 pixels from its left edge, so letting go at x = 10 puts that edge
    // at 0.
    QTest::newRow("onto the preview, left edge in its first pixel")
        << "Back_Screen" << QPoint(10, 100) << true << QByteArray();
    // With the grip at (10, 8), letting go at (4, 3) leaves the top left corner at (-6, -5)
    // pixels.
    QTest::newRow("partly out to the left and top") << "Back_Screen" << QPoint(4, 3) << true << QByteArray();
    QTest::newRow("onto itself, not moved") << "BmpPicture" << QPoint(0, 0) << true << QByteArray();
    QTest::newRow("onto itself, a little further") << "BmpPicture" << QPoint(6, -4) << true << QByteArray();
    QTest::newRow("onto a button") << "OK_Button" << QPoint(5, 5) << false << QByteArray();
    QTest::newRow("onto the origin label") << "Label2" << QPoint(5, 5) << false << QByteArray();
    // The empty name stands for the form itself, where no control lies under the pointer.
    QTest::newRow("onto the bare window") << "" << QPoint(0, 0) << false << QByteArray();
    QTest::newRow("a PNG onto the preview") << "Back_Screen" << QPoint(150, 100) << true << QByteArray("PNG");
    QTest::newRow("a JPEG onto itself, a little further") << "BmpPicture" << QPoint(6, -4) << true << QByteArray("JPG");
}

void Preview::dragging()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    QFETCH(bool, moves);
    QFETCH(QByteArray, format);
    if (!format.isEmpty()) {
        // Replacing the member is what makes load use this picture, as it is called without a
        // wallpaper.
        bitmap = windows->filePath(QStringLiteral("pic.") + QString::fromLatin1(format).toLower());
        writeBytes(bitmap, solidPicture(format, {320, 200}));
    }
    // Centred across and placed 40 down, so one drag covers both a centred axis and an explicit
    // one.
    load(0, 40);
    QVERIFY(QTest::qWaitForWindowExposed(w->KELVOIN.hWnd()));
    // Until Qt knows where the window manager put the window, positions on the screen and in the
    // window cannot be turned into each other correctly.
    QVERIFY(waitUntilQtKnowsThePlace(w->KELVOIN.hWnd()));
    // Counts drops that reach the form itself; a drop on a control must not arrive here as well.
    QSignalSpy bareDrops(&w->KELVOIN, &Form::dragDrop);
    const QRectF before = w->BmpPicture.geometry();
    // The point of the bitmap under the pointer, in its own pixels. It stays under the pointer
    // during the drag, so the expected places below subtract it.
    const QPoint grip(10, 8);
    const QPoint press = inWindow(w->BmpPicture, grip);
    QPoint release;
    if (target == QLatin1String("BmpPicture"))
        release = press + at;
    else if (target.isEmpty())
        release = w->KELVOIN.surface()->mapTo(
            w->KELVOIN.hWnd(), QPoint(w->KELVOIN.surface()->width() - 3, w->KELVOIN.surface()->height() - 3));
    else
        release = inWindow(w->KELVOIN.control<Control>(target), at);

    // The three events have to come in this order: the press picks the bitmap up, the move takes
    // the pointer to the target and the release drops it there.
    QTest::mousePress(window(), Qt::LeftButton, {}, press);
    QTest::mouseMove(window(), release);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, release);

    QCOMPARE(bareDrops.count(), target.isEmpty() ? 1 : 0);
    // Let go on the bare window, the bitmap is reported out of range and centred.
    QCOMPARE(boxes->shown.size(), target.isEmpty() ? 1 : 0);
    if (target.isEmpty())
        return;
    // A target that takes no drop leaves the picture and the origin as they were, with no message.
    if (!moves) {
        QCOMPARE(w->BmpPicture.geometry(), before);
        QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(0, 40));
        return;
    }
    const double tpp = formTwipsPerPixel();
    const QPointF gripTwips = QPointF(grip) * tpp;
    // Over itself the bitmap moves by the distance the pointer went. Over the preview its corner
    // is the drop point less the grip: (150, 100) - (10, 8) = (140, 92) pixels, then turned into
    // twips.
    const QPointF expected =
        target == QLatin1String("BmpPicture") ? before.topLeft() + QPointF(at) * tpp : QPointF(at) * tpp - gripTwips;
    QCOMPARE(w->BmpPicture.left(), expected.x());
    QCOMPARE(w->BmpPicture.top(), expected.y());
    const Screen& screen = TheScreen();
    // The way back from preview to screen: divide by the scale and the twips per pixel, then cut
    // toward zero, so -6.7 becomes -6 and not -7.
    const int x = int(std::trunc(expected.x() / w->PreviewScale / screen.twipsPerPixelX()));
    const int y = int(std::trunc(expected.y() / w->PreviewScale / screen.twipsPerPixelY()));
    QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(x, y));
    QCOMPARE(w->Label2.caption(), originLabel(x, y));
    // repaint draws at once, so renderedPart already describes the new place when it is read.
    w->BmpPicture.widget()->repaint();
    QVERIFY2(w->BmpPicture.renderedPart().contains(partOnPreview(*w)), "what the drop brings into view is drawn");
    if (at == QPoint(10, 100))
        QCOMPARE(w->OriginX, 0);
    // Only the row dropped onto itself without moving gets here with (0, 0), since the bare window
    // row has returned above.
    if (at == QPoint(0, 0))
        QVERIFY2(w->OriginX != 0, "a centred axis becomes an explicit offset");
}

void Preview::otherButtonsOnTheBitmap_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("centres");
    QTest::newRow("right") << int(Qt::RightButton) << true;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

// No drag starts; the right button centres the bitmap and applies it.
void Preview::otherButtonsOnTheBitmap()
{
    QFETCH(int, button);
    QFETCH(bool, centres);
    load(0, 40);
    const QRectF before = w->BmpPicture.geometry();
    const QPoint press = inWindow(w->BmpPicture, QPoint(5, 5));
    QTest::mousePress(window(), Qt::MouseButton(button), {}, press);
    // Checked while the button is still down, when a drag would have a source.
    QVERIFY(!ControlDrag::source());
    QTest::mouseMove(window(), press + QPoint(30, 20));
    QTest::mouseRelease(window(), Qt::MouseButton(button), {}, press + QPoint(30, 20));
    // The bitmap was already centred across, so centring it again cannot move it sideways; only
    // its top tells whether it happened.
    QCOMPARE(w->BmpPicture.left(), before.left());
    QCOMPARE(w->BmpPicture.top() != before.top(), centres);
    QCOMPARE(QPoint(w->OriginX, w->OriginY), centres ? QPoint(0, 0) : QPoint(0, 40));
    QCOMPARE(desktop->shown.size(), centres ? 1 : 0);
    QVERIFY(boxes->shown.isEmpty());
}

void Preview::doubleClickReadsWinIniAgain()
{
    load(0, 0);
    // The profile changes behind the open window, so the new origin can come only from reading it
    // again.
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIni(bitmap, 100, 50));
    QTest::mouseDClick(window(), Qt::LeftButton, {}, inWindow(w->BmpPicture, QPoint(5, 5)));
    QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(100, 50));
    // The saved origin follows too, so the values just read count as the stored ones.
    QCOMPARE(QPoint(w->SavedOriginX, w->SavedOriginY), QPoint(100, 50));
    const Screen& screen = TheScreen();
    QCOMPARE(w->BmpPicture.left(), previewPosition(100, w->PreviewScale, screen.twipsPerPixelX()));
}

// The class is declared in a source file, so the generated moc code has to be included after it;
// without it the test would not link.
QTEST_MAIN(Preview)
#include "tst_preview.moc"
