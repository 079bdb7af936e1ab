// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG XL reader: parts at every edge, one pixel wide, scaled by factors
// that are no power of two, lossless and lossy, with alpha, 16-bit and grey,
// against djxl's decode; scaled parts summed in any order as the bitmap
// scaler sums them; cut, damaged and oversized files refused with a reason.

#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/openimage.h"
#include "platform/image/scaledpart.h"
#include "platform/image/spanscaler.h"
#include "support/testsupport.h"

#include <QColorSpace>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// What a lossy decode may differ by from djxl's, in a channel: djxl is the
// same library and agrees exactly today; 1 leaves room for the last
// rounding of its float output.
constexpr int kLossyTolerance = 1;

QTemporaryDir dir;

struct Recipe {
    const char* master;
    const char* options;
    bool lossy;
    // cjxl 0.7 keeps a 16-bit picture's alpha in 8 bits, and djxl then
    // cannot write the PNG ("Alpha bit depth does not match image bit
    // depth"): that lossless fixture is held against its master.
    bool againstMaster = false;
};

// cjxl's arguments per fixture, from the masters initTestCase writes.
const QMap<QString, Recipe>& fixtures()
{
    static const QMap<QString, Recipe> recipes{
        {QStringLiteral("lossless.jxl"), {"alpha.png", "-d 0", false}},
        {QStringLiteral("opaque.jxl"), {"master.png", "-d 0", false}},
        {QStringLiteral("deep.jxl"), {"deep.png", "-d 0", false}},
        {QStringLiteral("deepalpha.jxl"), {"deepalpha.png", "-d 0", false, true}},
        {QStringLiteral("grey.jxl"), {"grey.png", "-d 0", false}},
        {QStringLiteral("greyalpha.jxl"), {"greyalpha.png", "-d 0", false}},
        {QStringLiteral("container.jxl"), {"master.png", "-d 0 --container=1", false}},
        {QStringLiteral("lossy.jxl"), {"alpha.png", "-d 1", true}},
        {QStringLiteral("lossyopaque.jxl"), {"master.png", "-d 1", true}},
        {QStringLiteral("animated.jxl"), {"animated.gif", "-d 0", false}},
        // cjxl takes a JPEG's EXIF orientation into the codestream.
        {QStringLiteral("turned2.jxl"), {"oriented2.jpg", "--lossless_jpeg=1", true}},
        {QStringLiteral("turned3.jxl"), {"oriented3.jpg", "--lossless_jpeg=1", true}},
        {QStringLiteral("turned4.jxl"), {"oriented4.jpg", "--lossless_jpeg=1", true}},
        {QStringLiteral("turned5.jxl"), {"oriented5.jpg", "--lossless_jpeg=1", true}},
        {QStringLiteral("turned6.jxl"), {"oriented6.jpg", "--lossless_jpeg=1", true}},
        {QStringLiteral("turned7.jxl"), {"oriented7.jpg", "--lossless_jpeg=1", true}},
        {QStringLiteral("turned8.jxl"), {"oriented8.jpg", "--lossless_jpeg=1", true}},
    };
    return recipes;
}

// Runs `program`; false with the reason when it did not end well.
bool run(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = QStringLiteral("%1 %2: %3 %4")
                 .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(),
                      QString::fromLocal8Bit(process.readAllStandardError()));
    return false;
}

// Pictures of several 64 KB chunks, so that the input goes in in pieces.
const QMap<QString, Recipe>& largeFixtures()
{
    static const QMap<QString, Recipe> recipes{
        {QStringLiteral("large.jxl"), {"noise.png", "-d 0", false}},
        {QStringLiteral("largelossy.jxl"), {"noise.png", "-d 1", true}},
    };
    return recipes;
}

QString make(const QString& name)
{
    const QString path = dir.filePath(name);
    if (QFile::exists(path))
        return path;
    const Recipe recipe = fixtures().value(name, largeFixtures().value(name));
    QString error;
    const QStringList options = QString::fromLatin1(recipe.options).split(QLatin1Char(' '));
    if (!run(QStringLiteral("cjxl"), QStringList{QString::fromLatin1(recipe.master), name} + options, &error))
        qFatal("%s", qPrintable(error));
    return path;
}

// djxl's decode, the reference, as convert reads the PNG it writes.
QImage reference(const QString& name, QString* error)
{
    const Recipe recipe = fixtures().value(name, largeFixtures().value(name));
    if (recipe.againstMaster)
        return independentDecode(dir.filePath(QString::fromLatin1(recipe.master)), error);
    const QString png = name + QStringLiteral(".djxl.png");
    if (!QFile::exists(dir.filePath(png)) && !run(QStringLiteral("djxl"), {make(name), png}, error))
        return {};
    return independentDecode(dir.filePath(png), error);
}

// 16-bit colour samples that are no multiples of 257, so that rounding to 8
// bits shows; alpha in whole 8-bit steps, which cjxl keeps.
QImage deepPicture(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y,
                                QColor::fromRgba64(1000 * x + 77, 1400 * y + 5, 600 * (x + y) + 129,
                                                   !alpha           ? 65535
                                                   : x < 4 && y < 4 ? 0
                                                                    : 257 * (255 - 5 * y)));
    }
    return image;
}

// What is stored for `picture` to show upright under EXIF orientation
// `orientation`: the orientation's inverse.
QImage storedFor(const QImage& picture, int orientation)
{
    const QImage quarter = picture.transformed(QTransform().rotate(90));
    switch (orientation) {
    case 2:
        return picture.mirrored(true, false);
    case 3:
        return picture.transformed(QTransform().rotate(180));
    case 4:
        return picture.mirrored(false, true);
    case 5:
        return quarter.mirrored(true, false);  // transposed
    case 6:
        return picture.transformed(QTransform().rotate(270));
    case 7:
        return quarter.mirrored(false, true);  // transversed
    case 8:
        return quarter;
    default:
        return picture;
    }
}

// An EXIF APP1 segment holding only an orientation, right after the SOI.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff.append(QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01", 10)).append(char(0)).append(char(orientation));
    tiff.append(QByteArray(2 + 4, '\0'));  // the value's padding, no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    return jpeg.first(2) + segment + jpeg.sliced(2);
}

// Noise, which no encoder makes small, with alpha.
QImage noisePicture(QSize size)
{
    QRandomGenerator random(24);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate();
    }
    return image;
}

// What the picture a colour test compares with is.
enum class Reference { Djxl, Master, LinearGrey };

// 8-bit grey samples taken as linear light, in sRGB.
QImage linearGreyInSrgb(const QImage& grey)
{
    QImage image(grey.size(), ImageSource::imageFormat);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const double linear = qGray(grey.pixel(x, y)) / 255.0;
            const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            const int v = int(std::lround(srgb * 255));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

OpenedImage openJxl(const QString& path)
{
    return jxlImageKind().open(path);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
constexpr bool addressSanitized = __has_feature(address_sanitizer);
#else
constexpr bool addressSanitized = false;
#endif

// Bits written first to last, each byte from its lowest bit, as a JPEG XL
// codestream is read.
class BitWriter {
public:
    void write(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0)
                bytes_.append('\0');
            if (value >> i & 1)
                bytes_[bytes_.size() - 1] = char(uchar(bytes_.back()) | 1 << (count_ % 8));
        }
    }
    [[nodiscard]] QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    int count_ = 0;
};

// A codestream whose header declares `width` x `height` (default metadata),
// followed by `tail` zero bytes where its frame should be.
QByteArray claimedJxl(quint32 width, quint32 height, int tail)
{
    BitWriter bits;
    bits.write(0x0AFF, 16);
    bits.write(0, 1);  // not a multiple of 8
    const auto dimension = [&](quint32 value) {
        bits.write(3, 2);  // 30 bits follow
        bits.write(value - 1, 30);
    };
    dimension(height);
    bits.write(0, 3);  // no aspect ratio: the width follows
    dimension(width);
    bits.write(1, 1);  // all metadata default
    return bits.bytes() + QByteArray(tail, '\0');
}

}  // namespace

class JxlImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void claimsByContent_data();
    void claimsByContent();
    void readsPartsLikeDjxl_data();
    void readsPartsLikeDjxl();
    void scalesAsTheBitmapScaler_data();
    void scalesAsTheBitmapScaler();
    void sumsSpansInAnyOrder_data();
    void sumsSpansInAnyOrder();
    void tellsTheHeader_data();
    void tellsTheHeader();
    void turnsThePictureUpright_data();
    void turnsThePictureUpright();
    void showsTheFirstFrame();
    void holdsNoWholePicture_data();
    void holdsNoWholePicture();
    void feedsTheFileInChunks_data();
    void feedsTheFileInChunks();
    void convertsItsColourToSrgb_data();
    void convertsItsColourToSrgb();
    void refusesCutAndDamagedFiles_data();
    void refusesCutAndDamagedFiles();
    void refusesOversizedHeaders_data();
    void refusesOversizedHeaders();
};

void JxlImageSourceTest::initTestCase()
{
    QVERIFY(dir.isValid());
    const QImage master = gradedPicture(kMasterSize, false).convertToFormat(QImage::Format_RGB32);
    QVERIFY(master.save(dir.filePath("master.png")));
    QVERIFY(gradedPicture(kMasterSize, true).save(dir.filePath("alpha.png")));
    QVERIFY(deepPicture(kMasterSize, false).save(dir.filePath("deep.png")));
    QVERIFY(deepPicture(kMasterSize, true).save(dir.filePath("deepalpha.png")));
    QVERIFY(master.convertToFormat(QImage::Format_Grayscale8).save(dir.filePath("grey.png")));
    QVERIFY(noisePicture(QSize(480, 360)).save(dir.filePath("noise.png")));
    QString error;
    // convert writes the master's gamma (gAMA), which cjxl keeps, and an
    // Adobe RGB profile.
    writeBytes(dir.filePath("srgb.icc"), QColorSpace(QColorSpace::SRgb).iccProfile());
    writeBytes(dir.filePath("adobe.icc"), QColorSpace(QColorSpace::AdobeRgb).iccProfile());
    runConvert({"master.png", "gamma.png"}, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    runConvert({"master.png", "-profile", "srgb.icc", "-profile", "adobe.icc", "adobe.png"}, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    runConvert({"alpha.png", "-colorspace", "Gray", "-depth", "8", "greyalpha.png"}, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    runConvert({"grey.png", "-set", "gamma", "1.0", "-define", "png:exclude-chunk=cHRM", "lineargrey.png"}, dir.path(),
               &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    runConvert({"-delay", "10", "master.png", "grey.png", "-loop", "0", "animated.gif"}, dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const QString name = QStringLiteral("oriented%1.jpg").arg(orientation);
        QVERIFY(storedFor(master, orientation).save(dir.filePath(name), "jpeg", 90));
        writeBytes(dir.filePath(name), withExifOrientation(readBytes(dir.filePath(name)), orientation));
    }
}

void JxlImageSourceTest::claimsByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("codestream") << QByteArray("\xFF\x0A\xFA\x7F", 4) << true;
    QTest::newRow("container") << QByteArray("\0\0\0\x0CJXL \x0D\x0A\x87\x0A\0\0\0\x14", 16) << true;
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0", 4) << false;
    QTest::newRow("another ISO box") << QByteArray("\0\0\0\x0C"
                                                   "ftypheic\0\0\0\0",
                                                   16)
                                     << false;
    QTest::newRow("container cut short") << QByteArray("\0\0\0\x0CJXL ", 8) << false;
    QTest::newRow("one byte") << QByteArray("\xFF", 1) << false;
}

void JxlImageSourceTest::claimsByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, claimed);
    QCOMPARE(jxlImageKind().claims(dir.filePath(QStringLiteral("no such file")), head), claimed);
}

void JxlImageSourceTest::readsPartsLikeDjxl_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const PartCase cases[] = {
        {"whole", kMasterSize, QRect(QPoint(0, 0), kMasterSize)},
        {"top left corner", kMasterSize, QRect(0, 0, 9, 7)},
        {"top edge", kMasterSize, QRect(20, 0, 13, 4)},
        {"left edge", kMasterSize, QRect(0, 20, 3, 11)},
        {"bottom right corner", kMasterSize, QRect(55, 39, 8, 6)},
        {"one pixel wide, right edge", kMasterSize, QRect(62, 3, 1, 30)},
        {"one pixel high, last row", kMasterSize, QRect(0, 44, 63, 1)},
        {"one pixel", kMasterSize, QRect(31, 22, 1, 1)},
        {"2/5, bottom edge", kTwoFifthsOfMaster, QRect(3, 12, 20, 6)},
        {"5/7, right edge", kFiveSeventhsOfMaster, QRect(30, 5, 15, 20)},
        {"5/7, one pixel wide", kFiveSeventhsOfMaster, QRect(44, 0, 1, 32)},
    };
    addPartRows(fixtures().keys(), cases);
}

// At full size by both reads, exactly for lossless pictures; scaled against
// an exact area average of the reference (the fixed-point sums round: 2).
void JxlImageSourceTest::readsPartsLikeDjxl()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    QString error;
    const QImage decoded = reference(fixture, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openJxl(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QCOMPARE(source.size(), decoded.size());
    const Recipe recipe = fixtures().value(fixture);
    const int tolerance = recipe.lossy ? kLossyTolerance : 0;
    const bool fullSize = scaled == decoded.size();
    const QImage expected = fullSize ? decoded.copy(part) : areaAverage(decoded, scaled).copy(part);
    const QImage read = source.readScaledPart(scaled, part);
    QVERIFY2(!read.isNull(), qPrintable(source.errorString()));
    QCOMPARE(read.format(), ImageSource::imageFormat);
    QCOMPARE(firstDifference(read, expected, fullSize ? tolerance : tolerance + 2), QString());
    if (fullSize) {
        QImage into;
        QVERIFY2(source.readRectInto(part, into), qPrintable(source.errorString()));
        QCOMPARE(firstDifference(into, expected, tolerance), QString());
        // Announced first, as the composer does, the part is decoded once
        // and its bands are cut from it.
        QCOMPARE(bandsDifference(source, decoded, part, 4, tolerance), QString());
    }
}

void JxlImageSourceTest::scalesAsTheBitmapScaler_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    QTest::newRow("2/5, whole") << QStringLiteral("lossless.jxl") << QSize(25, 18) << QRect(0, 0, 25, 18);
    QTest::newRow("5/7, inside") << QStringLiteral("lossy.jxl") << QSize(45, 32) << QRect(7, 9, 20, 13);
    QTest::newRow("to one pixel") << QStringLiteral("deepalpha.jxl") << QSize(1, 1) << QRect(0, 0, 1, 1);
    QTest::newRow("up by 3/2") << QStringLiteral("lossless.jxl") << QSize(94, 67) << QRect(40, 30, 54, 37);
    QTest::newRow("wider, lower") << QStringLiteral("grey.jxl") << QSize(100, 20) << QRect(0, 0, 100, 20);
    QTest::newRow("part past the edge") << QStringLiteral("opaque.jxl") << QSize(30, 30) << QRect(20, 25, 40, 40);
}

// The sums of pieces in the decoder's order round exactly as the bitmap
// scaler's of whole rows top first.
void JxlImageSourceTest::scalesAsTheBitmapScaler()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const OpenedImage opened = openJxl(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QString error;
    const QImage rows = scaledPart(source.size(), scaled, part, &error, [&](QRect window, const RowSink& sink) {
        QImage image;
        if (!source.readRectInto(window, image))
            return false;
        for (int y = 0; y < image.height(); ++y)
            sink(window.top() + y, reinterpret_cast<const quint32*>(image.constScanLine(y)));
        return true;
    });
    QVERIFY2(!rows.isNull(), qPrintable(error));
    QCOMPARE(firstDifference(source.readScaledPart(scaled, part), rows, 0), QString());
}

void JxlImageSourceTest::sumsSpansInAnyOrder_data()
{
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    QTest::addColumn<int>("group");  // the side of the square pieces come in
    QTest::addColumn<bool>("shuffled");
    QTest::newRow("2/5, rows bottom first") << QSize(25, 18) << QRect(0, 0, 25, 18) << 63 << false;
    QTest::newRow("5/7, 8-px groups shuffled") << QSize(45, 32) << QRect(3, 4, 30, 20) << 8 << true;
    QTest::newRow("about 1/3, 5-px groups shuffled") << QSize(20, 16) << QRect(0, 0, 20, 16) << 5 << true;
    QTest::newRow("up by 3/2, groups shuffled") << QSize(94, 67) << QRect(10, 10, 50, 40) << 16 << true;
    QTest::newRow("one pixel wide, single pixels") << QSize(45, 32) << QRect(44, 0, 1, 32) << 1 << true;
}

// Whatever order the pieces come in, the part is what the bitmap scaler
// makes of the rows top first.
void JxlImageSourceTest::sumsSpansInAnyOrder()
{
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    QFETCH(int, group);
    QFETCH(bool, shuffled);
    const QImage picture = gradedPicture(kMasterSize, true).convertToFormat(ImageSource::imageFormat);
    QString error;
    const QImage expected = scaledPart(kMasterSize, scaled, part, &error, [&](QRect window, const RowSink& sink) {
        for (int y = window.top(); y <= window.bottom(); ++y)
            sink(y, reinterpret_cast<const quint32*>(picture.constScanLine(y)) + window.left());
        return true;
    });
    QVERIFY2(!expected.isNull(), qPrintable(error));

    SpanScaler scaler(kMasterSize, scaled, part);
    QVERIFY(scaler.allocate());
    const QRect window = scaler.sourceWindow();
    std::vector<QRect> groups;
    for (int y = window.top(); y <= window.bottom(); y += group) {
        for (int x = window.left(); x <= window.right(); x += group)
            groups.push_back(QRect(x, y, group, group) & window);
    }
    if (shuffled)
        std::shuffle(groups.begin(), groups.end(), *QRandomGenerator::global());
    else
        std::reverse(groups.begin(), groups.end());
    for (const QRect& piece : groups) {
        for (int y = piece.bottom(); y >= piece.top(); --y)
            scaler.add(piece.left(), y, piece.width(),
                       reinterpret_cast<const quint32*>(picture.constScanLine(y)) + piece.left());
    }
    QCOMPARE(firstDifference(scaler.result(), expected, 0), QString());
}

void JxlImageSourceTest::tellsTheHeader_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("bitDepth");  // bits per sample times samples per pixel
    QTest::addColumn<bool>("mayBeTransparent");
    QTest::newRow("lossless with alpha") << QStringLiteral("lossless.jxl") << 32 << true;
    QTest::newRow("lossless, opaque") << QStringLiteral("opaque.jxl") << 24 << false;
    QTest::newRow("16-bit") << QStringLiteral("deep.jxl") << 48 << false;
    QTest::newRow("16-bit with alpha") << QStringLiteral("deepalpha.jxl") << 64 << true;
    QTest::newRow("grey") << QStringLiteral("grey.jxl") << 8 << false;
    QTest::newRow("grey with alpha") << QStringLiteral("greyalpha.jxl") << 16 << true;
    QTest::newRow("in a container") << QStringLiteral("container.jxl") << 24 << false;
    QTest::newRow("lossy with alpha") << QStringLiteral("lossy.jxl") << 32 << true;
    QTest::newRow("lossy, opaque") << QStringLiteral("lossyopaque.jxl") << 24 << false;
}

// And the format table hands the file to this reader.
void JxlImageSourceTest::tellsTheHeader()
{
    QFETCH(QString, fixture);
    QFETCH(int, bitDepth);
    QFETCH(bool, mayBeTransparent);
    const OpenedImage opened = openImageSource(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), kMasterSize);
    QCOMPARE((*opened)->bitDepth(), bitDepth);
    QCOMPARE((*opened)->mayBeTransparent(), mayBeTransparent);
    const std::optional<PictureHeader> header = readPictureHeader(make(fixture));
    QVERIFY(header.has_value());
    QCOMPARE(header->bitDepth, bitDepth);
}

void JxlImageSourceTest::turnsThePictureUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("2, mirrored") << 2;
    QTest::newRow("3, half a turn") << 3;
    QTest::newRow("4, flipped") << 4;
    QTest::newRow("5, transposed") << 5;
    QTest::newRow("6, a quarter clockwise") << 6;
    QTest::newRow("7, transversed") << 7;
    QTest::newRow("8, a quarter anticlockwise") << 8;
}

// The size is the upright one and the pixels are convert's upright decode of
// the JPEG the picture was made from (two decoders of the same DCT
// coefficients: within 3), whichever way it was stored.
void JxlImageSourceTest::turnsThePictureUpright()
{
    QFETCH(int, orientation);
    QString error;
    const QImage upright = independentDecode(dir.filePath(QStringLiteral("oriented%1.jpg").arg(orientation)), &error);
    QVERIFY2(!upright.isNull(), qPrintable(error));
    QCOMPARE(upright.size(), kMasterSize);
    const OpenedImage opened = openJxl(make(QStringLiteral("turned%1.jxl").arg(orientation)));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), kMasterSize);
    QImage whole;
    QVERIFY2((*opened)->readRectInto(QRect(QPoint(0, 0), kMasterSize), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, upright, 3), QString());
}

// An animation shows its first frame, as convert reads the GIF it came from.
void JxlImageSourceTest::showsTheFirstFrame()
{
    QString error;
    const QImage first = independentDecode(dir.filePath(QStringLiteral("animated.gif")), &error);
    QVERIFY2(!first.isNull(), qPrintable(error));
    const OpenedImage opened = openJxl(make(QStringLiteral("animated.jxl")));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage whole;
    QVERIFY2((*opened)->readRectInto(QRect(QPoint(0, 0), kMasterSize), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, first, 0), QString());
}

void JxlImageSourceTest::holdsNoWholePicture_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("megabytes");
    // The 4000 x 3000 picture decoded would take 46 MB; the scaled part
    // takes 6. libjxl keeps a few MB of a lossless frame, under half the
    // picture, and of a lossy one about 33 MB of groups and their DC, within
    // the picture and 30 MB.
    QTest::newRow("lossless") << QStringLiteral("-d 0 -e 1") << 23;
    QTest::newRow("lossy") << QStringLiteral("-d 1 -e 3") << 46 + 30;
}

// A screen's part of a large picture, scaled, and a band of it at full size.
void JxlImageSourceTest::holdsNoWholePicture()
{
    QFETCH(QString, options);
    QFETCH(int, megabytes);
    QString error;
    if (!QFile::exists(dir.filePath("swirl.png")))
        runConvert({"-size", "4000x3000", "gradient:red-blue", "-swirl", "90", "-define",
                    "png:exclude-chunk=gAMA,cHRM,bKGD", "swirl.png"},
                   dir.path(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString name = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("swirl.jxl");
    QVERIFY2(run(QStringLiteral("cjxl"),
                 QStringList{QStringLiteral("swirl.png"), name} + options.split(QLatin1Char(' ')), &error),
             qPrintable(error));
    const long before = peakRssKilobytes();
    const OpenedImage opened = openJxl(dir.filePath(name));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), QSize(4000, 3000));
    const QImage part = (*opened)->readScaledPart(QSize(1440, 1080), QRect(0, 0, 1440, 1080));
    QVERIFY2(!part.isNull(), qPrintable((*opened)->errorString()));
    QImage band;
    QVERIFY2((*opened)->readRectInto(QRect(0, 1500, 4000, 64), band), qPrintable((*opened)->errorString()));
    if (addressSanitized)
        QSKIP("AddressSanitizer holds freed memory back, so the peak tells nothing of what is held");
    QCOMPARE_LE(peakRssKilobytes() - before, megabytes * 1024);
}

void JxlImageSourceTest::feedsTheFileInChunks_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const QSize whole(480, 360);
    for (const QString& fixture : largeFixtures().keys()) {
        const auto row = [&](const char* name, QSize scaled, QRect part) {
            QTest::addRow("%s, %s", qPrintable(fixture), name) << fixture << scaled << part;
        };
        row("whole", whole, QRect(QPoint(0, 0), whole));
        row("bottom right corner", whole, QRect(401, 290, 79, 70));
        row("one pixel wide, across group edges", whole, QRect(255, 0, 1, 360));
        row("by about 2/7", QSize(137, 103), QRect(0, 0, 137, 103));
        row("by about 2/7, bottom edge", QSize(137, 103), QRect(50, 90, 87, 13));
    }
}

// A picture whose file is several chunks long reads as djxl decodes it.
void JxlImageSourceTest::feedsTheFileInChunks()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    QVERIFY(QFile(make(fixture)).size() > 3 * 64 * 1024);
    QString error;
    const QImage decoded = reference(fixture, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openJxl(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    const int tolerance = largeFixtures().value(fixture).lossy ? kLossyTolerance : 0;
    const bool fullSize = scaled == decoded.size();
    const QImage expected = fullSize ? decoded.copy(part) : areaAverage(decoded, scaled).copy(part);
    const QImage read = (*opened)->readScaledPart(scaled, part);
    QVERIFY2(!read.isNull(), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(read, expected, fullSize ? tolerance : tolerance + 2), QString());
}

void JxlImageSourceTest::convertsItsColourToSrgb_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("options");
    QTest::addColumn<Reference>("reference");
    QTest::addColumn<int>("tolerance");
    // lcms2 at 8 bits against ImageMagick's lcms2 at 16, as the PNG reader's.
    QTest::newRow("lossless, Adobe RGB profile kept")
        << QStringLiteral("adobe.png") << QStringLiteral("-d 0") << Reference::Djxl << 2;
    // libjxl's XYB straight to sRGB, against djxl's XYB to Adobe RGB at 8
    // bits and lcms2 from there.
    QTest::newRow("lossy, XYB decoded to sRGB")
        << QStringLiteral("adobe.png") << QStringLiteral("-d 1") << Reference::Djxl << 6;
    // The gamma of sRGB is sRGB, as the PNG reader and convert take it.
    QTest::newRow("lossless, sRGB's gamma kept")
        << QStringLiteral("gamma.png") << QStringLiteral("-d 0") << Reference::Master << 0;
    // A grey profile (libjxl's for a linear curve) through its own table.
    QTest::newRow("lossless grey, linear")
        << QStringLiteral("lineargrey.png") << QStringLiteral("-d 0") << Reference::LinearGrey << 1;
}

// Pixels kept in their own colour space come out in sRGB, as convert turns
// djxl's decode (in the picture's own profile) or the master into sRGB, or
// as sRGB's curve makes of linear grey.
void JxlImageSourceTest::convertsItsColourToSrgb()
{
    QFETCH(QString, master);
    QFETCH(QString, options);
    QFETCH(Reference, reference);
    QFETCH(int, tolerance);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                         QStringLiteral(".jxl");
    QString error;
    QVERIFY2(run(QStringLiteral("cjxl"), QStringList{master, name} + options.split(QLatin1Char(' ')), &error),
             qPrintable(error));
    const QString decoded = reference == Reference::Djxl ? name + QStringLiteral(".djxl.png") : master;
    QVERIFY2(reference != Reference::Djxl || run(QStringLiteral("djxl"), {name, decoded}, &error), qPrintable(error));
    const QImage srgb =
        reference == Reference::LinearGrey
            ? linearGreyInSrgb(QImage(dir.filePath(master)))
            : independentDecode(dir.filePath(decoded), &error, {QStringLiteral("-profile"), dir.filePath("srgb.icc")});
    QVERIFY2(!srgb.isNull(), qPrintable(error));
    const OpenedImage opened = openJxl(dir.filePath(name));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage whole;
    QVERIFY2((*opened)->readRectInto(QRect(QPoint(0, 0), kMasterSize), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, srgb, tolerance), QString());
}

void JxlImageSourceTest::refusesCutAndDamagedFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("percent");   // of the file kept
    QTest::addColumn<bool>("damaged");  // the kept bytes' second half inverted
    for (const char* fixture : {"lossless.jxl", "lossy.jxl", "container.jxl"}) {
        for (int percent : {1, 30, 60, 95})
            QTest::addRow("%s, %d%% kept", fixture, percent) << QString::fromLatin1(fixture) << percent << false;
        QTest::addRow("%s, damaged", fixture) << QString::fromLatin1(fixture) << 100 << true;
    }
    QTest::newRow("empty") << QStringLiteral("lossy.jxl") << 0 << false;
}

// No source, with the reason; or one whose reads fail with it, or give a
// picture of the right size from what is there.
void JxlImageSourceTest::refusesCutAndDamagedFiles()
{
    QFETCH(QString, fixture);
    QFETCH(int, percent);
    QFETCH(bool, damaged);
    QByteArray bytes = readBytes(make(fixture));
    bytes.truncate(bytes.size() * percent / 100);
    for (qsizetype i = bytes.size() / 2; damaged && i < bytes.size(); ++i)
        bytes[i] = char(~bytes[i]);
    const QString path = dir.filePath(QStringLiteral("cut.jxl"));
    writeBytes(path, bytes);

    const OpenedImage opened = openJxl(path);
    if (!opened) {
        QVERIFY2(opened.error().contains(QLatin1String("JPEG XL picture")), qPrintable(opened.error()));
        return;
    }
    ImageSource& source = **opened;
    QImage whole;
    if (source.readRectInto(QRect(QPoint(0, 0), source.size()), whole))
        QCOMPARE(whole.size(), source.size());
    else
        QVERIFY2(source.errorString().startsWith(QLatin1String("Cannot decode the JPEG XL picture")),
                 qPrintable(source.errorString()));
    const QImage scaled = source.readScaledPart(QSize(20, 15), QRect(0, 0, 20, 15));
    QVERIFY(scaled.isNull() ? !source.errorString().isEmpty() : scaled.size() == QSize(20, 15));
    QVERIFY(damaged || percent == 100 || scaled.isNull());
}

void JxlImageSourceTest::refusesOversizedHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");  // of the open, or of the reads
    QTest::newRow("1000000 x 1000000")
        << claimedJxl(1000000, 1000000, 100) << false
        << QStringLiteral(
               "A 1000000 x 1000000 JPEG XL picture is too large to decode (libjxl would take over 1024 MB)");
    QTest::newRow("100000 x 3000") << claimedJxl(100000, 3000, 100) << false
                                   << QStringLiteral("A 100000 x 3000 JPEG XL picture is too large");
    QTest::newRow("8000 x 6000 over nothing")
        << claimedJxl(8000, 6000, 100) << true << QStringLiteral("Cannot decode the JPEG XL picture: ");
    QTest::newRow("8000 x 6000 over 64 KB of zeros")
        << claimedJxl(8000, 6000, 65536) << true << QStringLiteral("Cannot decode the JPEG XL picture: ");
}

// Refused from the header, or the reads fail with the reason, within 16 MB
// (the 1920 x 1080 part's image is 8): nothing the size claims is allocated.
void JxlImageSourceTest::refusesOversizedHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    const QString path = dir.filePath(QStringLiteral("huge.jxl"));
    writeBytes(path, bytes);
    const long before = peakRssKilobytes();

    const OpenedImage opened = openJxl(path);
    QCOMPARE(opened.has_value(), opens);
    if (!opened) {
        QVERIFY2(opened.error().startsWith(reason), qPrintable(opened.error()));
    } else {
        QImage rect;
        QVERIFY(!(*opened)->readRectInto(QRect(0, 0, 640, 480), rect));
        QVERIFY2((*opened)->errorString().startsWith(reason), qPrintable((*opened)->errorString()));
        QVERIFY((*opened)->readScaledPart(QSize(1920, 1080), QRect(0, 0, 1920, 1080)).isNull());
        QVERIFY2((*opened)->errorString().startsWith(reason), qPrintable((*opened)->errorString()));
    }
    if (addressSanitized)
        QSKIP("AddressSanitizer holds freed memory back, so the peak tells nothing of what is held");
    QCOMPARE_LE(peakRssKilobytes() - before, 16 * 1024);
}

QTEST_GUILESS_MAIN(JxlImageSourceTest)
#include "tst_jxlimagesource.moc"
