// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG reader's own cases: parts at every edge of the picture, one pixel
// wide, scaled by factors that are no power of two, from every kind of PNG
// it reads, against ImageMagick's decode; a PNG's own colour (iCCP, gAMA,
// cHRM, sRGB) turned into sRGB as ImageMagick converts it through the same
// colour's ICC profile, and as Qt's reader draws it; reads going on down the
// picture in bands; damaged, cut and bomb-like files refused with a reason
// or read within bounds; and a picture of 100 million pixels read in little
// memory.

#include "platform/desktop/pngwriter.h"
#include "platform/dib/dibwork.h"
#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/picturefixtures.h"
#include "support/testsupport.h"

#include <QColorSpace>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <array>
#include <cmath>

#include <lcms2.h>
#include <zlib.h>

namespace {

QTemporaryDir dir;

// convert's arguments from master.png (opaque) or alpha.png, colour chunks left out.
const QMap<QString, QString>& fixtures()
{
    static const QMap<QString, QString> recipes{
        {QStringLiteral("rgb.png"), QStringLiteral("master.png PNG24:")},
        {QStringLiteral("rgba.png"), QStringLiteral("alpha.png PNG32:")},
        {QStringLiteral("interlaced.png"), QStringLiteral("alpha.png -interlace PNG PNG32:")},
        {QStringLiteral("rgb48.png"), QStringLiteral("master.png -depth 16 -evaluate multiply 0.9973 PNG48:")},
        {QStringLiteral("rgba64.png"), QStringLiteral("alpha.png -depth 16 -evaluate multiply 0.9973 PNG64:")},
        {QStringLiteral("palette.png"), QStringLiteral("master.png -colors 200 PNG8:")},
        {QStringLiteral("palettealpha.png"), QStringLiteral("alpha.png -colors 200 PNG8:")},
        {QStringLiteral("grey16.png"), QStringLiteral("master.png -colorspace Gray -depth 16")},
        {QStringLiteral("grey.png"), QStringLiteral("master.png -colorspace Gray PNG8:")},
        {QStringLiteral("greyalpha.png"), QStringLiteral("alpha.png -colorspace Gray -type GrayscaleAlpha")},
        {QStringLiteral("mono.png"), QStringLiteral("master.png -monochrome")},
    };
    return recipes;
}

QString make(const QString& name)
{
    const QString path = dir.filePath(name);
    if (QFile::exists(path))
        return path;
    QStringList arguments =
        QStringList{QStringLiteral("-define"), QStringLiteral("png:exclude-chunks=gAMA,cHRM,sRGB,iCCP,bKGD")} +
        fixtures().value(name).split(QLatin1Char(' '));
    if (arguments.last().endsWith(QLatin1Char(':')))
        arguments.last().append(name);
    else
        arguments.append(name);
    QString error;
    runConvert(arguments, dir.path(), &error);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return path;
}

// The length of the last chunk of `type` in `png`.
qsizetype lastChunkLength(const QByteArray& png, const char* type)
{
    const qsizetype at = png.lastIndexOf(type) - 4;
    return qsizetype(uchar(png[at])) << 24 | qsizetype(uchar(png[at + 1])) << 16 | qsizetype(uchar(png[at + 2])) << 8 |
           qsizetype(uchar(png[at + 3]));
}

// A picture of cells of 12 x 12 pixels, each a colour of its own, so that a
// part tells where it lies and a scaling by 12 gives the cells' colours.
constexpr int kCell = 12;

QRgb cellColour(int x, int y)
{
    const int column = x / kCell;
    const int row = y / kCell;
    return qRgb(column % 256, row % 256, (column / 256 * 37 + row / 256 * 91) % 256);
}

// The cells' picture at `size`, written a row at a time; why not, or nothing.
QString writeCells(const QString& path, QSize size)
{
    PngWriter writer(1);
    if (!writer.open(path, size))
        return QStringLiteral("cannot make ") + path;
    std::vector<QRgb> row(size_t(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            row[size_t(x)] = cellColour(x, y);
        if (!writer.writeRow(row.data()))
            return QStringLiteral("cannot write ") + path;
    }
    return writer.finish() ? QString() : QStringLiteral("cannot finish ") + path;
}

// Where `image`, lying at `origin` of the cells' picture scaled down by
// `scale`, differs from it; nothing when it does not.
QString cellsDifference(const QImage& image, QPoint origin, int scale)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = cellColour((origin.x() + x) * scale, (origin.y() + y) * scale);
            if (image.pixel(x, y) != expected)
                return QStringLiteral("(%1, %2) #%3, not #%4")
                    .arg(x)
                    .arg(y)
                    .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(expected, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

OpenedImage openPng(const QString& path)
{
    return pngImageKind().open(path);
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// An iCCP chunk's data: a name, the compression method, the zlib stream.
QByteArray iccpData(const QByteArray& profile)
{
    return QByteArray("Kelvo\0\0", 7) + qCompress(profile).mid(4);  // without Qt's length prefix
}

// `png` with the chunks `types` of `data`, in that order, after its header.
QByteArray withChunks(QByteArray png, const QList<QPair<const char*, QByteArray>>& chunks)
{
    for (auto chunk = chunks.crbegin(); chunk != chunks.crend(); ++chunk)
        png = pngWithChunk(png, chunk->first, chunk->second);
    return png;
}

// How the whole of the PNG at `path` read differs from convert's decode of
// `plain`, or what the read took above `kilobytes` more memory at its peak;
// empty when it is `plain`'s picture, within that.
QString readAsStored(const QString& path, const QString& plain, long kilobytes)
{
    QString error;
    const QImage decoded = independentDecode(plain, &error);
    if (decoded.isNull())
        return error;
    const long before = peakRssKilobytes();
    const OpenedImage opened = openPng(path);
    if (!opened)
        return opened.error();
    QImage whole;
    if (!(*opened)->readRectInto(decoded.rect(), whole))
        return (*opened)->errorString();
    if (const QString difference = firstDifference(whole, decoded, 0); !difference.isEmpty())
        return difference;
    const long grown = peakRssKilobytes() - before;
    return grown <= kilobytes ? QString() : QStringLiteral("%1 KB more at the peak").arg(grown);
}

// Qt cannot make a grey profile; lcms2 can.
QByteArray linearGreyProfile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(&white, curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// An iCCP chunk's data whose stream inflates to `head` and `zeros` zero
// bytes, deflated a megabyte at a time: the bomb is never held here.
QByteArray iccpBomb(const QByteArray& head, qsizetype zeros)
{
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray out("Kelvo\0\0", 7);
    const QByteArray block(1024 * 1024, '\0');
    std::array<Bytef, 64 * 1024> buffer{};
    const auto feed = [&](const QByteArray& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (qsizetype left = zeros; left > 0; left -= block.size())
        feed(block.left(std::min(left, block.size())), Z_NO_FLUSH);
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A profile's header declaring `size` bytes of RGB to XYZ.
QByteArray profileHeader(quint32 size)
{
    QByteArray header(128, '\0');
    qToBigEndian(size, header.data());
    header.replace(12, 12, "mntrRGB XYZ ");
    header.replace(36, 4, "acsp");
    return header;
}

// The gAMA and cHRM of a picture, as PNG stores them (times 100000).
QByteArray gammaData(quint32 gamma)
{
    return bigEndian32(gamma);
}

QByteArray chromaticitiesData(const std::array<quint32, 8>& xy)
{
    QByteArray data;
    for (const quint32 v : xy)
        data += bigEndian32(v);
    return data;
}

// Bytes that do not compress.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(24);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// sRGB's encoding of a linear light in [0, 1], as 8 bits.
int srgbEncoded(double linear)
{
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// What the PNG at `path` shows in sRGB: convert's decode through `profile`,
// or its samples s as the light (s / 255) ^ `power`; as stored without either.
QImage inSrgb(const QString& path, const QByteArray& profile, double power)
{
    QString error;
    if (!profile.isEmpty()) {
        const QString icc = dir.filePath(QStringLiteral("colour.icc"));
        writeBytes(icc, profile);
        const QImage image = independentDecode(
            path, &error,
            {QStringLiteral("-profile"), icc, QStringLiteral("-profile"), dir.filePath(QStringLiteral("srgb.icc"))});
        if (image.isNull())
            qWarning("%s", qPrintable(error));
        return image;
    }
    const QImage stored = independentDecode(path, &error);
    if (stored.isNull() || power == 0) {
        if (stored.isNull())
            qWarning("%s", qPrintable(error));
        return stored;
    }
    // The samples before they were premultiplied, opaque.
    const QImage samples = independentDecode(path, &error, {QStringLiteral("-alpha"), QStringLiteral("off")});
    QImage image(stored.size(), ImageSource::imageFormat);
    const auto curve = [power](int s) { return srgbEncoded(std::pow(s / 255.0, power)); };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb s = samples.pixel(x, y);
            image.setPixel(
                x, y,
                qPremultiply(qRgba(curve(qRed(s)), curve(qGreen(s)), curve(qBlue(s)), qAlpha(stored.pixel(x, y)))));
        }
    }
    return image;
}

constexpr std::array<quint32, 8> kSrgbChromaticities{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
// sRGB's white, red and blue, Adobe RGB's wider green.
constexpr std::array<quint32, 8> kWideChromaticities{31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000};

}  // namespace

class PngImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsAHundredMegapixelsInLittleMemory();
    void readsPartsLikeTheIndependentDecoder_data();
    void readsPartsLikeTheIndependentDecoder();
    void tellsDepthAndTransparency_data();
    void tellsDepthAndTransparency();
    void claimsPngsOfTheirOwnColour_data();
    void claimsPngsOfTheirOwnColour();
    void convertsItsOwnColourToSrgb_data();
    void convertsItsOwnColourToSrgb();
    void boundsItsColourProfile_data();
    void boundsItsColourProfile();
    void readsBandsInOnePass();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void boundsHugeHeaders_data();
    void boundsHugeHeaders();
    void skipsATextBomb();
};

void PngImageSourceTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(gradedPicture(kMasterSize, false).convertToFormat(QImage::Format_RGB32).save(dir.filePath("master.png")));
    QVERIFY(gradedPicture(kMasterSize, true).save(dir.filePath("alpha.png")));
    writeBytes(dir.filePath("srgb.icc"), QColorSpace(QColorSpace::SRgb).iccProfile());
}

// 12000 x 8400, over the 256 MB a whole decode may hold, read as setting
// and previewing it do: a screen of it and the whole scaled, within 30 MB of
// the idle suite.
void PngImageSourceTest::readsAHundredMegapixelsInLittleMemory()
{
    const QSize size(1000 * kCell, 700 * kCell);
    const QString path = dir.filePath(QStringLiteral("hundred-megapixels.png"));
    QCOMPARE(writeCells(path, size), QString());
    const QRect screen(5003, 3001, 1920, 1080);
    const QSize preview = size / kCell;
    const long before = peakRssKilobytes();
    const OpenedImage opened = openPng(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), size);
    QImage part;
    QVERIFY2((*opened)->readRectInto(screen, part), qPrintable((*opened)->errorString()));
    const QImage scaled = (*opened)->readScaledPart(preview, QRect(QPoint(0, 0), preview));
    QVERIFY2(!scaled.isNull(), qPrintable((*opened)->errorString()));
    QCOMPARE_LE(peakRssKilobytes() - before, 30 * 1024);
    QCOMPARE(part.size(), screen.size());
    QCOMPARE(cellsDifference(part, screen.topLeft(), 1), QString());
    QCOMPARE(scaled.size(), preview);
    QCOMPARE(cellsDifference(scaled, QPoint(0, 0), kCell), QString());
    // A reader that decodes whole refuses it.
    const OpenedImage whole = qtImageKind().open(path);
    QVERIFY(!whole || !(*whole)->readRectInto(screen, part));
}

void PngImageSourceTest::readsPartsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const PartCase cases[] = {
        {"top left corner", kMasterSize, QRect(0, 0, 9, 7)},
        {"top edge", kMasterSize, QRect(10, 0, 30, 4)},
        {"right edge", kMasterSize, QRect(50, 8, 13, 20)},
        {"bottom right corner", kMasterSize, QRect(55, 40, 8, 5)},
        {"one pixel wide, left edge", kMasterSize, QRect(0, 0, 1, 45)},
        {"one pixel wide, inside", kMasterSize, QRect(31, 3, 1, 30)},
        {"last row", kMasterSize, QRect(0, 44, 63, 1)},
        {"2/5, bottom edge", kTwoFifthsOfMaster, QRect(3, 12, 20, 6)},
        {"5/7, right edge", kFiveSeventhsOfMaster, QRect(30, 5, 15, 20)},
        {"5/7, one pixel wide", kFiveSeventhsOfMaster, QRect(44, 0, 1, 32)},
    };
    addPartRows(fixtures().keys(), cases);
}

// The part as read, against convert's decode.
void PngImageSourceTest::readsPartsLikeTheIndependentDecoder()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const QString path = make(fixture);
    QString error;
    const QImage decoded = independentDecode(path, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openPng(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE(partDifference(**opened, decoded, scaled, part), QString());
}

void PngImageSourceTest::tellsDepthAndTransparency_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("bitDepth");  // as Qt's reader gives it
    QTest::addColumn<bool>("mayBeTransparent");
    QTest::newRow("24-bit") << QStringLiteral("rgb.png") << 24 << false;
    QTest::newRow("32-bit") << QStringLiteral("rgba.png") << 32 << true;
    QTest::newRow("interlaced with alpha") << QStringLiteral("interlaced.png") << 32 << true;
    QTest::newRow("48-bit") << QStringLiteral("rgb48.png") << 64 << false;
    QTest::newRow("64-bit") << QStringLiteral("rgba64.png") << 64 << true;
    QTest::newRow("palette") << QStringLiteral("palette.png") << 8 << false;
    QTest::newRow("palette with tRNS") << QStringLiteral("palettealpha.png") << 8 << true;
    QTest::newRow("16-bit grey") << QStringLiteral("grey16.png") << 16 << false;
    QTest::newRow("8-bit grey") << QStringLiteral("grey.png") << 8 << false;
    QTest::newRow("grey with alpha") << QStringLiteral("greyalpha.png") << 32 << true;
    QTest::newRow("1-bit") << QStringLiteral("mono.png") << 1 << false;
}

void PngImageSourceTest::tellsDepthAndTransparency()
{
    QFETCH(QString, fixture);
    QFETCH(int, bitDepth);
    QFETCH(bool, mayBeTransparent);
    const OpenedImage opened = openPng(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->bitDepth(), bitDepth);
    QCOMPARE((*opened)->mayBeTransparent(), mayBeTransparent);
    QCOMPARE(qtImageKind().open(make(fixture)).value()->bitDepth(), bitDepth);
}

void PngImageSourceTest::claimsPngsOfTheirOwnColour_data()
{
    QTest::addColumn<QByteArray>("type");  // of the chunk put in; empty: none
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("no colour chunk") << QByteArray() << QByteArray() << true;
    QTest::newRow("sRGB") << QByteArray("sRGB") << QByteArray(1, '\0') << true;
    QTest::newRow("gAMA") << QByteArray("gAMA") << QByteArray("\0\0\xB1\x8F", 4) << true;
    QTest::newRow("cHRM") << QByteArray("cHRM") << QByteArray(32, '\1') << true;
    QTest::newRow("iCCP") << QByteArray("iCCP") << QByteArray("icc\0\0xyz", 8) << true;
    // Past the first bytes read, which no longer need to reach the pixels.
    QTest::newRow("iCCP of 8 KB") << QByteArray("iCCP") << iccpData(noise(8192)) << true;
}

// The reader converts a PNG's own colour itself: every PNG is its.
void PngImageSourceTest::claimsPngsOfTheirOwnColour()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, claimed);
    QByteArray bytes = readBytes(make(QStringLiteral("rgb.png")));
    if (!type.isEmpty())
        bytes = pngWithChunk(bytes, type.constData(), data);
    const QString path = dir.filePath(QStringLiteral("colour.png"));
    writeBytes(path, bytes);
    QCOMPARE(pngImageKind().claims(path, QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4096))),
             claimed);
    QVERIFY(!pngImageKind().claims(path, "BM\0\0\0\0\0\0\0\0\0\0\0\0"));
}

void PngImageSourceTest::convertsItsOwnColourToSrgb_data()
{
    QTest::addColumn<QString>("fixture");   // the PNG as stored, without colour chunks
    QTest::addColumn<QByteArray>("bytes");  // that PNG with its colour chunks
    // What the chunks make of the stored samples: convert turns them into
    // sRGB through `profile`, or each sample s becomes the sRGB of the
    // light (s / 255) ^ `power`; neither: they are sRGB as stored.
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<double>("power");
    QTest::addColumn<int>("qtTolerance");  // against Qt 6.4's reader; -1: it draws otherwise

    using Chunks = QList<QPair<const char*, QByteArray>>;
    const auto row = [this](const char* name, const char* fixture, const Chunks& chunks, const QByteArray& profile,
                            double power, int qtTolerance) {
        QTest::newRow(name) << QString::fromLatin1(fixture) << withChunks(readBytes(make(fixture)), chunks) << profile
                            << power << qtTolerance;
    };
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QByteArray paddedP3 = p3 + QByteArray(3 * 1024 * 1024, '\0');
    qToBigEndian(quint32(paddedP3.size()), paddedP3.data());
    QByteArray noRedCurve = p3;
    noRedCurve.replace(noRedCurve.indexOf("rTRC"), 4, "xTRC");
    const QByteArray linearGrey = linearGreyProfile();
    const QByteArray wideSquare = QColorSpace(QPointF(0.3127, 0.3290), QPointF(0.64, 0.33), QPointF(0.21, 0.71),
                                              QPointF(0.15, 0.06), QColorSpace::TransferFunction::Gamma, 2.0F)
                                      .iccProfile();
    const Chunks p3Chunk{{"iCCP", iccpData(p3)}};
    row("iCCP Display P3, RGB", "rgb.png", p3Chunk, p3, 0, 2);
    row("iCCP Display P3, with alpha", "rgba.png", p3Chunk, p3, 0, 2);
    row("iCCP Display P3, palette with tRNS", "palettealpha.png", p3Chunk, p3, 0, 2);
    row("iCCP Display P3, interlaced", "interlaced.png", p3Chunk, p3, 0, 2);
    row("iCCP Display P3, 16-bit with alpha", "rgba64.png", p3Chunk, p3, 0, 2);
    row("iCCP Display P3 of 3 MB", "rgb.png", {{"iCCP", iccpData(paddedP3)}}, p3, 0, 2);
    // Qt 6.4 reads no grey profile and draws the samples as stored.
    row("iCCP linear grey, 16-bit grey", "grey16.png", {{"iCCP", iccpData(linearGrey)}}, {}, 1, -1);
    row("iCCP linear grey, grey with alpha", "greyalpha.png", {{"iCCP", iccpData(linearGrey)}}, {}, 1, -1);
    row("gAMA 1.0", "rgb.png", {{"gAMA", gammaData(100000)}}, {}, 1, 2);
    row("gAMA 1/2, with alpha", "rgba.png", {{"gAMA", gammaData(50000)}}, {}, 2, 2);
    row("gAMA 1.0, 16-bit with alpha", "rgba64.png", {{"gAMA", gammaData(100000)}}, {}, 1, 2);
    row("gAMA 1/2 with a wide cHRM", "rgba.png",
        {{"gAMA", gammaData(50000)}, {"cHRM", chromaticitiesData(kWideChromaticities)}}, wideSquare, 0, 2);
    row("sRGB", "rgb.png", {{"sRGB", QByteArray(1, '\0')}}, {}, 0, 0);
    row("sRGB before a gAMA of 1.0", "rgb.png", {{"sRGB", QByteArray(1, '\0')}, {"gAMA", gammaData(100000)}}, {}, 0, 0);
    // The gAMA of sRGB means sRGB, as libpng takes it; Qt draws it through
    // a pure 2.2 curve instead, up to 9 levels darker near black.
    row("gAMA of sRGB", "rgb.png", {{"gAMA", gammaData(45455)}}, {}, 0, -1);
    row("gAMA and cHRM of sRGB, as ImageMagick writes them", "rgba.png",
        {{"gAMA", gammaData(45455)}, {"cHRM", chromaticitiesData(kSrgbChromaticities)}}, {}, 0, -1);
    row("cHRM without gAMA", "rgb.png", {{"cHRM", chromaticitiesData(kWideChromaticities)}}, {}, 0, 0);
    // Refused by libpng or lcms2: drawn as stored, as Qt draws them.
    row("gAMA of zero", "rgb.png", {{"gAMA", gammaData(0)}}, {}, 0, 0);
    row("iCCP damaged", "rgb.png", {{"iCCP", iccpData(noise(600))}}, {}, 0, 0);
    row("iCCP cut off inside its tags", "rgb.png", {{"iCCP", iccpData(p3.left(200))}}, {}, 0, 0);
    row("iCCP without its red curve", "rgb.png", {{"iCCP", iccpData(noRedCurve)}}, {}, 0, 0);
    row("iCCP of grey on RGB", "rgb.png", {{"iCCP", iccpData(linearGrey)}}, {}, 0, 0);
    row("iCCP of RGB on grey", "grey16.png", {{"iCCP", iccpData(p3)}}, {}, 0, 0);
    row("iCCP not inflating", "rgb.png", {{"iCCP", QByteArray("Kelvo\0\0not zlib", 15)}}, {}, 0, 0);
}

// A part and the whole, against convert's decode turned into sRGB: by
// lcms2 at 8 bits here and at 16 bits in convert, or by the curve's formula,
// apart by up to 2 after rounding. Qt's own conversion, where it converts the
// same, is as near.
void PngImageSourceTest::convertsItsOwnColourToSrgb()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, profile);
    QFETCH(double, power);
    QFETCH(int, qtTolerance);
    const QString path = dir.filePath(QStringLiteral("colour.png"));
    writeBytes(path, bytes);
    const QImage expected = inSrgb(make(fixture), profile, power);
    QVERIFY(!expected.isNull());
    const int tolerance = profile.isEmpty() && power == 0 ? 0 : 2;

    const OpenedImage opened = openPng(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage whole;
    QVERIFY2((*opened)->readRectInto(expected.rect(), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, expected, tolerance), QString());
    const QSize twoFifths(25, 18);
    QCOMPARE(partDifference(**opened, expected, twoFifths, QRect(3, 12, 20, 6)), QString());

    if (qtTolerance < 0)
        return;
    const OpenedImage byQt = qtImageKind().open(path);
    QVERIFY2(byQt.has_value(), qPrintable(byQt.error_or(QString())));
    QImage qtWhole;
    QVERIFY((*byQt)->readRectInto(expected.rect(), qtWhole));
    QCOMPARE(firstDifference(whole, qtWhole, qtTolerance), QString());
}

void PngImageSourceTest::boundsItsColourProfile_data()
{
    QTest::addColumn<QByteArray>("iccp");
    constexpr qsizetype k64MB = 64 * 1024 * 1024;
    QTest::newRow("64 MB of zeros") << iccpBomb({}, k64MB);
    QTest::newRow("declaring 2 GB, inflating to 64 MB") << iccpBomb(profileHeader(0x7FFFFFFFu), k64MB);
    QTest::newRow("declaring 48 MB, over the limit") << iccpBomb(profileHeader(48 * 1024 * 1024), 48 * 1024 * 1024);
    QTest::newRow("declaring 1 MB, inflating to 64 MB") << iccpBomb(profileHeader(1024 * 1024), k64MB);
}

// A profile bomb is refused before it is inflated, or within the profile
// limit; the picture is drawn as stored, its memory within a few MB.
void PngImageSourceTest::boundsItsColourProfile()
{
    QFETCH(QByteArray, iccp);
    const QString plain = make(QStringLiteral("rgba.png"));
    const QString path = dir.filePath(QStringLiteral("profilebomb.png"));
    writeBytes(path, pngWithChunk(readBytes(plain), "iCCP", iccp));
    QCOMPARE(readAsStored(path, plain, 8 * 1024), QString());
}

// Bands down the picture, as the wallpaper is drawn, are one pass through
// the file: it may be gone after the first.
void PngImageSourceTest::readsBandsInOnePass()
{
    const QString fixture = make(QStringLiteral("rgba.png"));
    const QString path = dir.filePath(QStringLiteral("removed.png"));
    QVERIFY(QFile::copy(fixture, path));
    QString error;
    const QImage decoded = independentDecode(path, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openPng(path);
    QVERIFY(opened.has_value());
    QImage band;
    for (int top = 0; top < decoded.height(); top += 7) {
        const QRect rect(4, top, 50, std::min(7, decoded.height() - top));
        QVERIFY2((*opened)->readRectInto(rect, band), qPrintable((*opened)->errorString()));
        QCOMPARE(firstDifference(band, decoded.copy(rect), 0), QString());
        QFile::remove(path);
    }
    // Back up the picture: a new pass over the file still open.
    QVERIFY2((*opened)->readRectInto(QRect(0, 0, 5, 5), band), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(band, decoded.copy(0, 0, 5, 5), 0), QString());

    // Tiles: the pieces across one band are cut from the same rows, read once.
    (*opened)->willRead(decoded.rect());
    for (int top = 0; top < decoded.height(); top += 10) {
        for (const auto& [left, width] : {std::pair{20, 25}, std::pair{0, 20}, std::pair{45, 18}}) {
            const QRect rect(left, top, width, std::min(10, decoded.height() - top));
            QVERIFY2((*opened)->readRectInto(rect, band), qPrintable((*opened)->errorString()));
            QCOMPARE(firstDifference(band, decoded.copy(rect), 0), QString());
        }
    }
}

void PngImageSourceTest::refusesDamagedFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("damage");
    for (const char* fixture : {"rgb.png", "interlaced.png", "rgba64.png", "palettealpha.png"}) {
        for (const char* damage :
             {"cut after the header", "cut in half", "cut near the end", "pixel data flipped", "header checksum wrong"})
            QTest::addRow("%s, %s", fixture, damage) << QString::fromLatin1(fixture) << QString::fromLatin1(damage);
    }
}

// No source, with the reason; or one whose decodes fail with it.
void PngImageSourceTest::refusesDamagedFiles()
{
    QFETCH(QString, fixture);
    QFETCH(QString, damage);
    QByteArray bytes = readBytes(make(fixture));
    if (damage == QLatin1String("cut after the header"))
        bytes.truncate(40);
    else if (damage == QLatin1String("cut in half"))
        bytes.truncate(bytes.size() / 2);
    else if (damage == QLatin1String("cut near the end"))
        bytes.truncate(bytes.lastIndexOf("IDAT") + 4 + lastChunkLength(bytes, "IDAT") / 2);
    else if (damage == QLatin1String("header checksum wrong"))
        bytes[29] = char(bytes[29] ^ 0x01);
    else
        for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
    const QString path = dir.filePath(QStringLiteral("damaged.png"));
    writeBytes(path, bytes);

    const OpenedImage opened = openPng(path);
    if (!opened) {
        QVERIFY(opened.error().startsWith(QLatin1String("Cannot decode the PNG picture: ")));
        return;
    }
    QCOMPARE(readsRefused(**opened, QStringLiteral("Cannot decode the PNG picture: ")), QString());
}

void PngImageSourceTest::boundsHugeHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");  // of the failed decode
    QTest::newRow("100000 x 100000 RGB, in rows")
        << claimedPng(100000, 100000, 2, false) << QStringLiteral("Cannot decode the PNG picture: ");
    QTest::newRow("100000 x 100000 palette, in rows")
        << claimedPng(100000, 100000, 3, false) << QStringLiteral("Cannot decode the PNG picture: ");
    QTest::newRow("100000 x 100000 RGBA, interlaced")
        << claimedPng(100000, 100000, 6, true)
        << QStringLiteral("A 100000 x 100000 picture is too large to decode (the limit is 256 MB decoded)");
    QTest::newRow("9000 x 8000 RGBA, interlaced")
        << claimedPng(9000, 8000, 6, true)
        << QStringLiteral("A 9000 x 8000 picture is too large to decode (the limit is 256 MB decoded)");
}

// Opened with its size; a read streams the rows there are (a row buffer of
// the width) and stops where the data does, or is refused before the whole
// is allocated. The work is bounded by the data, not the claimed size.
void PngImageSourceTest::boundsHugeHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    writeBytes(path, bytes);
    const long before = peakRssKilobytes();
    const quint64 workBefore = dibWorkDone();

    const OpenedImage opened = openPng(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QImage rect;
    QVERIFY(!source.readRectInto(QRect(0, 0, 640, 480), rect));
    QVERIFY2(source.errorString().startsWith(reason), qPrintable(source.errorString()));
    QVERIFY(source.readScaledPart(QSize(1920, 1080), QRect(0, 0, 1920, 1080)).isNull());
    QVERIFY2(source.errorString().startsWith(reason), qPrintable(source.errorString()));
    QCOMPARE_LE(peakRssKilobytes() - before, 16 * 1024);
    QCOMPARE_LE(dibWorkDone() - workBefore, quint64(1920 * 1080 * 4));
}

// A zTXt chunk that inflates to 64 MB is passed by, never inflated.
void PngImageSourceTest::skipsATextBomb()
{
    const QString plain = make(QStringLiteral("rgba.png"));
    const QByteArray bomb = QByteArray("Comment\0\0", 9) + qCompress(QByteArray(64 * 1024 * 1024, '\0')).mid(4);
    const QString path = dir.filePath(QStringLiteral("bomb.png"));
    writeBytes(path, pngWithChunk(readBytes(plain), "zTXt", bomb));
    QCOMPARE(readAsStored(path, plain, 8 * 1024), QString());
}

QTEST_GUILESS_MAIN(PngImageSourceTest)
#include "tst_pngimagesource.moc"
