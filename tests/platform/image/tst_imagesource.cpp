// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The image source, format by format: what it reads from each picture file
// against ImageMagick's decode of the same file (sizes and pixels in display
// orientation, the bit depth, the header), and that broken, foreign and
// hugely claimed files are refused with a reason.

#include "platform/errnotext.h"
#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/openimage.h"
#include "support/testsupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <lcms2.h>

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// How a fixture is made: convert's arguments from the master pictures
// (master.png opaque, alpha.png with transparent parts) to `fileName`, then
// the EXIF orientation written into a JPEG (0: none) and `trailer` appended.
// A file in another colour space (`profiled`) is compared with convert's
// decode converted to sRGB (srgb.icc).
struct Recipe {
    QString fileName;
    QStringList arguments;
    int exifOrientation = 0;
    QByteArray trailer;
    bool profiled = false;
    // CMYK through its profile: convert's CMYK samples turned into sRGB by
    // lcms2 at 16 bits, perceptual as Kelvo converts; convert's own
    // conversion is relative and lifts the profile's black by up to 27 levels.
    bool cmykProfiled = false;
};

// PNGs carry no colour chunks: Qt would convert a gAMA to sRGB and convert
// would not, and lossless is to compare exactly.
const QString kPlainPng = QStringLiteral("png:exclude-chunks=gAMA,cHRM,sRGB,iCCP,bKGD");

Recipe recipe(const QString& fileName, const QString& arguments, int exifOrientation = 0, QByteArray trailer = {})
{
    return {fileName, arguments.split(QLatin1Char(' ')), exifOrientation, std::move(trailer)};
}

// The opaque master converted to Adobe RGB (adobe.icc), the profile kept in the file.
Recipe adobeRgb(const QString& fileName, const QString& options)
{
    Recipe r = recipe(fileName, QStringLiteral("master.png -profile srgb.icc -profile adobe.icc ") + options);
    r.profiled = true;
    return r;
}

// The opaque master converted to Ghostscript's CMYK (cmyk.icc), the profile kept.
Recipe profiledCmyk(const QString& fileName, const QString& options)
{
    Recipe r = recipe(fileName, QStringLiteral("master.png -profile srgb.icc -profile cmyk.icc ") + options);
    r.cmykProfiled = true;
    return r;
}

// The picture at `path` as convert reads its CMYK samples, through the
// CMYK profile `icc` into sRGB by lcms2 at 16 bits; null, with the reason,
// on failure.
QImage cmykThroughProfile(const QString& path, const QString& icc, QString* error)
{
    const QStringList frame{path + QStringLiteral("[0]")};
    const QStringList geometry =
        QString::fromLatin1(
            runConvert(frame + QStringList{QStringLiteral("-format"), QStringLiteral("%w %h"), QStringLiteral("info:")},
                       {}, error))
            .split(QLatin1Char(' '));
    const QByteArray cmyk =
        runConvert(frame + QStringList{QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("-endian"),
                                       QStringLiteral("LSB"), QStringLiteral("cmyk:-")},
                   {}, error);
    const int width = geometry.value(0).toInt();
    const int height = geometry.value(1).toInt();
    if (width <= 0 || height <= 0 || cmyk.size() != qsizetype(width) * height * 8) {
        *error += QStringLiteral(" convert gave %1 CMYK bytes").arg(cmyk.size());
        return {};
    }
    cmsHPROFILE from = cmsOpenProfileFromFile(QFile::encodeName(icc).constData(), "r");
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_CMYK_16, to, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    std::vector<quint16> rgb(size_t(width) * height * 3);
    if (transform)
        cmsDoTransform(transform, cmyk.constData(), rgb.data(), cmsUInt32Number(width) * height);
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const auto eight = [](quint16 v) { return (v + 128) / 257; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const quint16* p = rgb.data() + (size_t(y) * width + x) * 3;
            image.setPixel(x, y, qRgb(eight(p[0]), eight(p[1]), eight(p[2])));
        }
    }
    return image;
}

// A copy of `jpeg` with `segments` right after its start of image.
QByteArray withSegments(const QByteArray& jpeg, const QByteArray& segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// A JPEG of the opaque master with EXIF orientation `orientation`.
Recipe orientedJpeg(int orientation)
{
    return recipe(QStringLiteral("oriented%1.jpg").arg(orientation), QStringLiteral("master.png -quality 90"),
                  orientation);
}

// A TIFF of the opaque master with Orientation `orientation`, the rows as
// stored: in strips of 4 rows, or in tiles of 16 x 16.
Recipe orientedTiff(int orientation, bool tiled)
{
    static const char* const kNames[] = {"",        "TopLeft",  "TopRight",    "BottomRight", "BottomLeft",
                                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    return recipe(QStringLiteral("oriented%1%2.tiff").arg(orientation).arg(tiled ? "tiled" : ""),
                  QStringLiteral("master.png -orient %1 -compress lzw -define %2")
                      .arg(QLatin1String(kNames[orientation]),
                           tiled ? QLatin1String("tiff:tile-geometry=16x16") : QLatin1String("tiff:rows-per-strip=4")));
}

// An EXIF APP1 segment holding only an orientation.
QByteArray exifOrientationSegment(int orientation)
{
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff.append(QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01", 10)).append(char(0)).append(char(orientation));
    tiff.append(QByteArray(2 + 4, '\0'));  // the value's padding, no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// The box average of each `factor` x `factor` block of a premultiplied picture.
QImage boxAverage(const QImage& image, int factor)
{
    QImage out(image.width() / factor, image.height() / factor, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            std::array<int, 4> sum{};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb p = image.pixel(x * factor + dx, y * factor + dy);
                    sum = {sum[0] + qRed(p), sum[1] + qGreen(p), sum[2] + qBlue(p), sum[3] + qAlpha(p)};
                }
            }
            const int n = factor * factor;
            const auto mean = [n](int s) { return (s + n / 2) / n; };
            out.setPixel(x, y, qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])));
        }
    }
    return out;
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray littleEndian32(quint32 value)
{
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8 & 0xFF) + char(value >> 16 & 0xFF) + char(value >> 24);
}

// `bytes` as a gzip file: qCompress's deflate stream without its zlib frame.
QByteArray gzipped(const QByteArray& bytes)
{
    const QByteArray deflated = qCompress(bytes).mid(4 + 2).chopped(4);
    return QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + deflated + littleEndian32(crc32(bytes)) +
           littleEndian32(quint32(bytes.size()));
}

QByteArray bigEndian32(quint32 value)
{
    return QByteArray(1, char(value >> 24)) + char(value >> 16 & 0xFF) + char(value >> 8 & 0xFF) + char(value & 0xFF);
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc32(typed));
}

// A PNG whose header claims `width` x `height` of `colourType` over a few
// hundred bytes of zero rows.
QByteArray hugePng(quint32 width, quint32 height, int colourType)
{
    const QByteArray header =
        bigEndian32(width) + bigEndian32(height) + char(8) + char(colourType) + QByteArray(3, '\0');
    const QByteArray zlib = qCompress(QByteArray(64 * 1024, '\0')).mid(4);  // without Qt's length prefix
    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n") + pngChunk("IHDR", header);
    if (colourType == 3)
        png += pngChunk("PLTE", QByteArray(3 * 4, '\x40'));
    return png + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

// A JPEG's marker segment: `marker` and its payload, the length before it.
QByteArray jpegSegment(uchar marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray(1, '\xFF') + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

// The header of a progressive JPEG of `width` x `height` in three
// components, its first scan begun and then cut off: a few dozen bytes.
QByteArray hugeJpeg(int width, int height, bool progressive)
{
    const QByteArray frame = QByteArray(1, '\x08') + char(height >> 8) + char(height & 0xFF) + char(width >> 8) +
                             char(width & 0xFF) + QByteArray("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10);
    const QByteArray scan("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10);
    const QByteArray table = QByteArray(1, '\0') + QByteArray(64, '\x01');
    QByteArray huffman = QByteArray(1, '\0') + QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    huffman += QByteArray(1, '\x10') + QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    return QByteArray("\xFF\xD8", 2) + jpegSegment(0xDB, table) + jpegSegment(progressive ? 0xC2 : 0xC0, frame) +
           jpegSegment(0xC4, huffman) + jpegSegment(0xDA, progressive ? scan.left(7) + QByteArray(3, '\0') : scan) +
           QByteArray(200, '\0') + QByteArray("\xFF\xD9", 2);
}

}  // namespace

class ImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsLikeTheIndependentDecoder_data();
    void readsLikeTheIndependentDecoder();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void unreadableFilesSayWhy_data();
    void unreadableFilesSayWhy();
    void refusesAHugeHeaderBeforeAllocating_data();
    void refusesAHugeHeaderBeforeAllocating();
    void readsALargeDeepPicture();
    void saysWhetherItMayBeTransparent_data();
    void saysWhetherItMayBeTransparent();
    void tellsTheFormatByTheFirstBytes_data();
    void tellsTheFormatByTheFirstBytes();
    void readsJpegPartsLikeTheIndependentDecoder_data();
    void readsJpegPartsLikeTheIndependentDecoder();
    void boundsTheJpegSegmentsAndScans_data();
    void boundsTheJpegSegmentsAndScans();
    void joinsAJpegProfileOrDrawsAsStored_data();
    void joinsAJpegProfileOrDrawsAsStored();
    void drawsATiffAsStoredWhenItsProfileIsUnusable_data();
    void drawsATiffAsStoredWhenItsProfileIsUnusable();
    void readsTiffPartsLikeTheIndependentDecoder_data();
    void readsTiffPartsLikeTheIndependentDecoder();
    void refusesBrokenTiffs_data();
    void refusesBrokenTiffs();

private:
    static QMap<QString, Recipe> recipes();
    QString make(const QString& name);
    // What recipe `name`'s file at `path` shows in sRGB, by convert (and
    // lcms2 for CMYK through its profile).
    [[nodiscard]] QImage reference(const QString& name, const QString& path, QString* error) const
    {
        const Recipe r = recipes().value(name);
        if (r.cmykProfiled)
            return cmykThroughProfile(path, dir.filePath(QStringLiteral("cmyk.icc")), error);
        const QStringList toSrgb{QStringLiteral("-profile"), dir.filePath(QStringLiteral("srgb.icc"))};
        return independentDecode(path, error, r.profiled ? toSrgb : QStringList());
    }

    QTemporaryDir dir;
};

// Every format Kelvo reads, named as the rows that use them.
QMap<QString, Recipe> ImageSourceTest::recipes()
{
    const QString png = QStringLiteral("-define ") + kPlainPng + QLatin1Char(' ');
    return {
        {QStringLiteral("PNG, 8-bit palette"),
         recipe(QStringLiteral("palette.png"), png + "master.png -colors 200 PNG8:")},
        {QStringLiteral("PNG, 8-bit palette with transparency"),
         recipe(QStringLiteral("palettealpha.png"), png + "alpha.png -colors 200 PNG8:")},
        {QStringLiteral("PNG, 24-bit"), recipe(QStringLiteral("rgb.png"), png + "master.png PNG24:")},
        {QStringLiteral("PNG, 24-bit interlaced"),
         recipe(QStringLiteral("interlaced.png"), png + "master.png -interlace PNG PNG24:")},
        // A colour given as transparent (tRNS) in a picture of no alpha channel.
        {QStringLiteral("PNG, 24-bit with a transparent colour"),
         recipe(QStringLiteral("rgbtrns.png"),
                png + "master.png ( -size 1x1 xc:#102030 ) -composite -transparent #102030 PNG24:")},
        {QStringLiteral("WebP, lossless and opaque"),
         recipe(QStringLiteral("opaque.webp"), QStringLiteral("master.png -define webp:lossless=true"))},
        {QStringLiteral("PNG, 32-bit with alpha"), recipe(QStringLiteral("rgba.png"), png + "alpha.png PNG32:")},
        // Q16 arithmetic leaves samples that no 8-bit value scales to.
        {QStringLiteral("PNG, 16-bit per channel"),
         recipe(QStringLiteral("rgb48.png"), png + "master.png -depth 16 -evaluate multiply 0.9973 PNG48:")},
        {QStringLiteral("PNG, 16-bit per channel with alpha"),
         recipe(QStringLiteral("rgba64.png"), png + "alpha.png -depth 16 -evaluate multiply 0.9973 PNG64:")},
        {QStringLiteral("PNG, Adobe RGB"),
         adobeRgb(QStringLiteral("adobe.png"),
                  QStringLiteral("-define png:exclude-chunks=gAMA,cHRM,sRGB,bKGD PNG24:"))},
        {QStringLiteral("JPEG, Adobe RGB"), adobeRgb(QStringLiteral("adobe.jpg"), QStringLiteral("-quality 90"))},
        {QStringLiteral("JPEG, CMYK with a profile"),
         profiledCmyk(QStringLiteral("cmykprofile.jpg"), QStringLiteral("-quality 90"))},
        {QStringLiteral("JPEG, baseline"),
         recipe(QStringLiteral("baseline.jpg"), QStringLiteral("master.png -quality 90"))},
        {QStringLiteral("JPEG, progressive"),
         recipe(QStringLiteral("progressive.jpg"), QStringLiteral("master.png -quality 90 -interlace Plane"))},
        // As a camera leaves it: what follows the end-of-image marker is no part of the picture.
        {QStringLiteral("JPEG, data after its end"),
         recipe(QStringLiteral("trailer.jpg"), QStringLiteral("master.png -quality 90"), 0,
                QByteArray("\xFF\xD8\x00\x00 a trailer, not a picture", 29))},
        {QStringLiteral("JPEG, greyscale"),
         recipe(QStringLiteral("grey.jpg"), QStringLiteral("master.png -colorspace Gray -quality 90"))},
        {QStringLiteral("JPEG, CMYK"),
         recipe(QStringLiteral("cmyk.jpg"), QStringLiteral("master.png -colorspace CMYK -quality 90"))},
        {QStringLiteral("JPEG, EXIF 2 (mirrored)"), orientedJpeg(2)},
        {QStringLiteral("JPEG, EXIF 3 (half a turn)"), orientedJpeg(3)},
        {QStringLiteral("JPEG, EXIF 4 (flipped)"), orientedJpeg(4)},
        {QStringLiteral("JPEG, EXIF 5 (transposed)"), orientedJpeg(5)},
        {QStringLiteral("JPEG, EXIF 6 (a quarter clockwise)"), orientedJpeg(6)},
        {QStringLiteral("JPEG, EXIF 7 (transversed)"), orientedJpeg(7)},
        {QStringLiteral("JPEG, EXIF 8 (a quarter anticlockwise)"), orientedJpeg(8)},
        {QStringLiteral("WebP, lossy"), recipe(QStringLiteral("lossy.webp"), QStringLiteral("alpha.png -quality 80"))},
        {QStringLiteral("WebP, lossless"),
         recipe(QStringLiteral("lossless.webp"), QStringLiteral("alpha.png -define webp:lossless=true"))},
        {QStringLiteral("GIF, opaque"), recipe(QStringLiteral("opaque.gif"), QStringLiteral("master.png -colors 128"))},
        {QStringLiteral("GIF, a frame short of its screen"),
         recipe(QStringLiteral("short.gif"), QStringLiteral("master.png -colors 128 -repage 70x50+3+2"))},
        {QStringLiteral("GIF, two frames"),
         recipe(QStringLiteral("frames.gif"), QStringLiteral("alpha.png ( alpha.png -negate ) -colors 128"))},
        {QStringLiteral("TIFF"), recipe(QStringLiteral("rgb.tiff"), QStringLiteral("master.png -compress lzw"))},
        {QStringLiteral("TIFF, with alpha"),
         recipe(QStringLiteral("rgba.tiff"), QStringLiteral("alpha.png -compress lzw"))},
        {QStringLiteral("TIFF, tiled"),
         recipe(QStringLiteral("tiled.tiff"), QStringLiteral("master.png -define tiff:tile-geometry=16x16"))},
        {QStringLiteral("TIFF, strips of 4 rows"),
         recipe(QStringLiteral("strips.tiff"), QStringLiteral("master.png -define tiff:rows-per-strip=4"))},
        {QStringLiteral("TIFF, with alpha in strips of 5 rows"),
         recipe(QStringLiteral("rgbastrips.tiff"), QStringLiteral("alpha.png -define tiff:rows-per-strip=5"))},
        {QStringLiteral("TIFF, Adobe RGB in strips of 4 rows"),
         adobeRgb(QStringLiteral("adobe.tiff"), QStringLiteral("-compress lzw -define tiff:rows-per-strip=4"))},
        {QStringLiteral("TIFF, CMYK"),
         recipe(QStringLiteral("cmyk.tiff"), QStringLiteral("master.png -colorspace CMYK -compress lzw"))},
        {QStringLiteral("TIFF, CMYK with a profile in strips of 4 rows"),
         profiledCmyk(QStringLiteral("cmykprofile.tiff"),
                      QStringLiteral("-compress lzw -define tiff:rows-per-strip=4"))},
        {QStringLiteral("TIFF, CMYK with a profile, tiled"),
         profiledCmyk(QStringLiteral("cmyktiled.tiff"), QStringLiteral("-define tiff:tile-geometry=16x16"))},
        {QStringLiteral("TIFF, Orientation 2 (mirrored)"), orientedTiff(2, false)},
        {QStringLiteral("TIFF, Orientation 3 (half a turn), tiled"), orientedTiff(3, true)},
        {QStringLiteral("TIFF, Orientation 4 (flipped)"), orientedTiff(4, false)},
        {QStringLiteral("TIFF, Orientation 5 (transposed)"), orientedTiff(5, false)},
        {QStringLiteral("TIFF, Orientation 6 (a quarter clockwise), tiled"), orientedTiff(6, true)},
        {QStringLiteral("TIFF, Orientation 7 (transversed)"), orientedTiff(7, false)},
        {QStringLiteral("TIFF, Orientation 8 (a quarter anticlockwise)"), orientedTiff(8, false)},
        {QStringLiteral("TIFF, 16-bit per channel"),
         recipe(QStringLiteral("rgb48.tiff"), QStringLiteral("master.png -depth 16 -evaluate multiply 0.9973"))},
        {QStringLiteral("bitmap named .png"), recipe(QStringLiteral("bitmap.png"), QStringLiteral("master.png BMP3:"))},
    };
}

void ImageSourceTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(gradedPicture(kMasterSize, false).convertToFormat(QImage::Format_RGB32).save(dir.filePath("master.png")));
    QVERIFY(gradedPicture(kMasterSize, true).save(dir.filePath("alpha.png")));
    writeBytes(dir.filePath("srgb.icc"), QColorSpace(QColorSpace::SRgb).iccProfile());
    writeBytes(dir.filePath("adobe.icc"), QColorSpace(QColorSpace::AdobeRgb).iccProfile());
    // Ghostscript's (libgs-common, in the test set): Qt and lcms2 make no
    // CMYK profile. Its perceptual and relative tables differ.
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"), dir.filePath("cmyk.icc")));
}

// The fixture `name` of recipes(), made once.
QString ImageSourceTest::make(const QString& name)
{
    if (!recipes().contains(name))
        qFatal("no fixture is named %s", qPrintable(name));
    const Recipe r = recipes().value(name);
    const QString path = dir.filePath(r.fileName);
    if (QFile::exists(path))
        return path;
    QStringList arguments = r.arguments;
    // "BMP3:" names the output's format; the file keeps its own name.
    if (arguments.last().endsWith(QLatin1Char(':')))
        arguments.last().append(r.fileName);
    else
        arguments.append(r.fileName);
    QString error;
    runConvert(arguments, dir.path(), &error);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    if (r.exifOrientation != 0)
        writeBytes(path, readBytes(path).insert(2, exifOrientationSegment(r.exifOrientation)));
    if (!r.trailer.isEmpty())
        writeBytes(path, readBytes(path) + r.trailer);
    return path;
}

void ImageSourceTest::readsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<int>("tolerance");  // per channel, premultiplied
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<bool>("ownHeader");  // readPictureHeader reports it: all but bitmaps

    const auto row = [](const char* name, int tolerance, int depth, bool ownHeader = true) {
        QTest::newRow(name) << tolerance << depth << ownHeader;
    };
    row("PNG, 8-bit palette", 0, 8);
    row("PNG, 8-bit palette with transparency", 0, 8);
    row("PNG, 24-bit", 0, 24);
    row("PNG, 24-bit interlaced", 0, 24);
    row("PNG, 32-bit with alpha", 0, 32);
    row("PNG, 16-bit per channel", 0, 64);
    row("PNG, 16-bit per channel with alpha", 0, 64);
    // Colour conversions round differently, lcms's in convert and Qt's own.
    row("PNG, Adobe RGB", 2, 24);
    row("JPEG, Adobe RGB", 3, 24);
    row("JPEG, baseline", 3, 24);
    row("JPEG, progressive", 3, 24);
    row("JPEG, data after its end", 3, 24);
    row("JPEG, greyscale", 3, 8);
    row("JPEG, CMYK", 3, 24);  // Qt reads it as RGB32
    // Through its profile, where Qt 6.4, which reads no CMYK profile, does not.
    row("JPEG, CMYK with a profile", 3, 24);
    row("JPEG, EXIF 2 (mirrored)", 3, 24);
    row("JPEG, EXIF 3 (half a turn)", 3, 24);
    row("JPEG, EXIF 4 (flipped)", 3, 24);
    row("JPEG, EXIF 5 (transposed)", 3, 24);
    row("JPEG, EXIF 6 (a quarter clockwise)", 3, 24);
    row("JPEG, EXIF 7 (transversed)", 3, 24);
    row("JPEG, EXIF 8 (a quarter anticlockwise)", 3, 24);
    row("WebP, lossy", 3, 32);
    row("WebP, lossless", 0, 32);
    row("GIF, two frames", 0, 8);
    row("TIFF", 0, 24);
    row("TIFF, with alpha", 0, 32);
    row("TIFF, Adobe RGB in strips of 4 rows", 2, 24);
    row("TIFF, CMYK", 1, 32);
    row("TIFF, Orientation 2 (mirrored)", 0, 24);
    row("TIFF, Orientation 3 (half a turn), tiled", 0, 24);
    row("TIFF, Orientation 4 (flipped)", 0, 24);
    row("TIFF, Orientation 5 (transposed)", 0, 24);
    row("TIFF, Orientation 6 (a quarter clockwise), tiled", 0, 24);
    row("TIFF, Orientation 7 (transversed)", 0, 24);
    row("TIFF, Orientation 8 (a quarter anticlockwise)", 0, 24);
    row("TIFF, CMYK with a profile in strips of 4 rows", 2, 32);
    row("TIFF, CMYK with a profile, tiled", 2, 32);
    row("bitmap named .png", 0, 24, false);
}

// The whole picture, an inner rectangle read into an image of its size, a
// part at 1:1, and a part of the picture scaled to a third. A third is
// area-averaged: against the box average of convert's decode it may differ
// by the rounding of Qt's fixed-point averaging (2; 1 is seen), and for the
// lossy formats by the decoders' own difference on top (JPEG decodes to the
// reduced size in its DCT, which on this smooth master stays within that).
void ImageSourceTest::readsLikeTheIndependentDecoder()
{
    QFETCH(int, tolerance);
    QFETCH(int, bitDepth);
    QFETCH(bool, ownHeader);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QString path = make(name);
    QString error;
    const QImage expected = reference(name, path, &error);
    QVERIFY2(!expected.isNull(), qPrintable(error));

    const OpenedImage opened = openImageSource(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QCOMPARE(source.size(), expected.size());
    QCOMPARE(source.bitDepth(), bitDepth);
    const std::optional<PictureHeader> header = readPictureHeader(path);
    QCOMPARE(header.has_value(), ownHeader);
    if (header) {
        QCOMPARE(QSize(header->width, header->height), expected.size());
        QCOMPARE(header->bitDepth, bitDepth);
    }

    // The inner rectangle first, so that a format that clips decodes just it.
    const QRect inner(7, 5, expected.width() - 19, expected.height() - 13);
    QImage into(inner.size(), ImageSource::imageFormat);
    into.fill(0x12345678);
    QVERIFY2(source.readRectInto(inner, into), qPrintable(source.errorString()));
    QCOMPARE(firstDifference(into, expected.copy(inner), tolerance), QString());

    QImage whole;
    QVERIFY2(source.readRectInto(expected.rect(), whole), qPrintable(source.errorString()));
    QCOMPARE(whole.format(), ImageSource::imageFormat);
    QCOMPARE(firstDifference(whole, expected, tolerance), QString());

    const QRect part(expected.width() / 2 - 3, 2, expected.width() / 2, expected.height() - 9);
    QCOMPARE(firstDifference(source.readScaledPart(expected.size(), part), expected.copy(part), tolerance), QString());

    const QImage third = boxAverage(expected, 3);
    const QRect thirdPart(3, 2, third.width() - 5, third.height() - 4);
    const QImage scaled = source.readScaledPart(third.size(), thirdPart);
    QVERIFY2(!scaled.isNull(), qPrintable(source.errorString()));
    QCOMPARE(firstDifference(scaled, third.copy(thirdPart), tolerance + 2), QString());
}

void ImageSourceTest::refusesBrokenFiles_data()
{
    QTest::addColumn<QString>("recipe");  // a row of recipes(), or empty for `bytes` as they stand
    QTest::addColumn<QString>("damage");  // "cut", "header only", "corrupt"
    QTest::addColumn<QByteArray>("bytes");

    for (const QString& name : recipes().keys()) {
        if (name.startsWith(QLatin1String("JPEG, EXIF")) || name.startsWith(QLatin1String("JPEG, data")) ||
            name.startsWith(QLatin1String("bitmap")))
            continue;
        for (const char* damage : {"cut", "header only", "corrupt"}) {
            // Ghostscript's 187 KB profile fills the middle of the file: the
            // pixels stay whole (refusesBrokenTiffs damages a TIFF's).
            const bool profileOnly = damage == std::string_view("corrupt") || name.startsWith(QLatin1String("TIFF"));
            if (recipes().value(name).cmykProfiled && profileOnly && damage != std::string_view("header only"))
                continue;
            QTest::addRow("%s, %s", qPrintable(name), damage) << name << QString::fromLatin1(damage) << QByteArray();
        }
    }
    QByteArray random(4096, '\0');
    QRandomGenerator generator(1234);
    for (char& c : random)
        c = char(generator.bounded(256));
    QTest::newRow("random bytes") << QString() << QString() << random;
    QTest::newRow("empty file") << QString() << QString() << QByteArray();
    // Plain SVG is drawn by its own reader (tst_svgimagesource); compressed,
    // it is no picture Kelvo reads.
    QTest::newRow("SVG, gzip-compressed")
        << QString() << QString()
        << gzipped(QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "width=\"64\" height=\"48\"><rect width=\"64\" height=\"48\" "
                              "fill=\"red\"/></svg>\n"));
}

// Refused cleanly: no source, with the reason; or a source whose every
// decode fails with one.
void ImageSourceTest::refusesBrokenFiles()
{
    QFETCH(QString, recipe);
    QFETCH(QString, damage);
    QFETCH(QByteArray, bytes);
    if (!recipe.isEmpty()) {
        bytes = readBytes(make(recipe));
        if (damage == QLatin1String("cut"))
            bytes.truncate(bytes.size() * 7 / 20);  // past the headers, inside a GIF's first frame
        else if (damage == QLatin1String("header only"))
            bytes.truncate(40);
        else
            for (qsizetype i = bytes.size() / 4; i < bytes.size() * 3 / 4; ++i)
                bytes[i] = char(bytes[i] ^ 0x5A);
    }
    const QString path = dir.filePath(QStringLiteral("broken-%1").arg(QTest::currentDataTag()));
    writeBytes(path, bytes);

    const OpenedImage opened = openImageSource(path);
    if (!opened) {
        QVERIFY(!opened.error().isEmpty());
        return;
    }
    ImageSource& source = **opened;
    const QRect all(QPoint(0, 0), source.size());
    QImage whole;
    QVERIFY2(!source.readRectInto(all, whole), "the whole picture decoded");
    QVERIFY(!source.errorString().isEmpty());
    QVERIFY2(source.readScaledPart(source.size() / 3, all).isNull(), "a third of it decoded");
    QVERIFY(!source.errorString().isEmpty());
}

void ImageSourceTest::unreadableFilesSayWhy_data()
{
    QTest::addColumn<QString>("kind");  // what stands at the path
    QTest::addColumn<QString>("reason");
    const auto cannotOpen = [](int error) { return QStringLiteral("Cannot open the file: ") + errnoText(error); };
    QTest::newRow("no file") << QStringLiteral("none") << cannotOpen(ENOENT);
    QTest::newRow("a file in the directory's place") << QStringLiteral("under a file") << cannotOpen(ENOTDIR);
    QTest::newRow("unreadable") << QStringLiteral("mode 0000") << cannotOpen(EACCES);
    QTest::newRow("a directory") << QStringLiteral("directory") << QStringLiteral("Not a regular file");
    QTest::newRow("a FIFO, never waited on") << QStringLiteral("fifo") << QStringLiteral("Not a regular file");
}

// The reason the file could not be read at all, from the one look at it.
void ImageSourceTest::unreadableFilesSayWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QTemporaryDir here;
    QString path = here.filePath(QStringLiteral("picture.bmp"));
    if (kind == QLatin1String("under a file")) {
        writeBytes(path, "BM");
        path += QStringLiteral("/inside.bmp");
    } else if (kind == QLatin1String("mode 0000")) {
        writeBytes(path, readBytes(dir.filePath(QStringLiteral("master.png"))));
        ::chmod(QFile::encodeName(path).constData(), 0);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(here.path()).mkdir(QStringLiteral("picture.bmp")));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    }
    ::chmod(QFile::encodeName(here.path()).constData(), 0777);
    const UnprivilegedFileAccess asUser;
    const OpenedImage opened = openImageSource(path);
    QVERIFY(!opened);
    QCOMPARE(opened.error(), reason);
    QVERIFY(!readPictureHeader(path));
}

void ImageSourceTest::refusesAHugeHeaderBeforeAllocating_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PNG, RGBA, 100000 x 100000") << hugePng(100000, 100000, 6);
    QTest::newRow("PNG, palette, 100000 x 100000") << hugePng(100000, 100000, 3);
    QTest::newRow("PNG, RGBA, 30000 x 30000") << hugePng(30000, 30000, 6);
    // libjpeg would keep the whole frame's coefficients: 12 GB.
    QTest::newRow("JPEG, progressive, 65000 x 65000") << hugeJpeg(65000, 65000, true);
    QTest::newRow("JPEG, progressive, 20000 x 20000") << hugeJpeg(20000, 20000, true);
    // Within the coefficient limit (48 MB), far beyond what its bytes fill.
    QTest::newRow("JPEG, progressive, 4000 x 4000") << hugeJpeg(4000, 4000, true);
    QTest::newRow("JPEG, baseline, 65000 x 65000") << hugeJpeg(65000, 65000, false);
}

// The size may be told; the pixels may not be asked for. A read that
// allocated the claimed picture would show in the peak resident size.
void ImageSourceTest::refusesAHugeHeaderBeforeAllocating()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    writeBytes(path, bytes);
    const long before = peakRssKilobytes();

    const OpenedImage opened = openImageSource(path);
    if (opened) {
        ImageSource& source = **opened;
        QImage rect;
        QVERIFY(!source.readRectInto(QRect(0, 0, 640, 480), rect));
        QVERIFY(!source.errorString().isEmpty());
        QVERIFY(source.readScaledPart(QSize(640, 480), QRect(0, 0, 640, 480)).isNull());
        QVERIFY(!source.errorString().isEmpty());
    } else {
        QVERIFY(!opened.error().isEmpty());
    }
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
}

// A 16-bit picture of a 6K screen (6016 x 3384) is 163 MB decoded: more
// than Qt's image readers allow unless told, well within what Kelvo's
// bitmap reader takes. (After the huge headers, whose check is of the peak
// resident size.)
void ImageSourceTest::readsALargeDeepPicture()
{
    QImage picture(6016, 3384, QImage::Format_RGBX64);
    picture.fill(qRgb(10, 200, 30));
    for (int y = 0; y < picture.height(); y += 7)
        picture.setPixel(3000 + y / 7, y, qRgb(250, 1, 2));
    const QString path = dir.filePath(QStringLiteral("deep.png"));
    QVERIFY(picture.save(path));

    const OpenedImage opened = openImageSource(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->bitDepth(), 64);
    const QRect rect(2990, 0, 700, 500);
    QImage read;
    QVERIFY2((*opened)->readRectInto(rect, read), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(read, picture.copy(rect).convertToFormat(ImageSource::imageFormat), 0), QString());
    QVERIFY2(!(*opened)->readScaledPart(QSize(1920, 1080), QRect(0, 0, 1920, 1080)).isNull(),
             qPrintable((*opened)->errorString()));
}

void ImageSourceTest::readsJpegPartsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const QSize whole = kMasterSize;
    const QSize twoFifths(25, 18);
    const QSize fiveSevenths(45, 32);
    const QString baseline = QStringLiteral("JPEG, baseline");
    QTest::newRow("left edge, one pixel wide") << baseline << whole << QRect(0, 0, 1, 45);
    QTest::newRow("right edge, one pixel wide") << baseline << whole << QRect(62, 3, 1, 40);
    QTest::newRow("one pixel wide inside a block") << baseline << whole << QRect(37, 3, 1, 30);
    QTest::newRow("top edge") << baseline << whole << QRect(0, 0, 63, 4);
    QTest::newRow("bottom edge") << baseline << whole << QRect(5, 40, 50, 5);
    QTest::newRow("bottom right corner") << baseline << whole << QRect(50, 33, 13, 12);
    QTest::newRow("one pixel") << baseline << whole << QRect(17, 9, 1, 1);
    QTest::newRow("two fifths") << baseline << twoFifths << QRect(QPoint(0, 0), twoFifths);
    QTest::newRow("two fifths, bottom right corner") << baseline << twoFifths << QRect(17, 11, 8, 7);
    QTest::newRow("two fifths, one pixel wide") << baseline << twoFifths << QRect(24, 0, 1, 18);
    QTest::newRow("five sevenths, right edge") << baseline << fiveSevenths << QRect(30, 0, 15, 32);
    QTest::newRow("enlarged by 3/2") << baseline << QSize(94, 67) << QRect(40, 30, 20, 20);
    QTest::newRow("progressive, five sevenths, bottom edge")
        << QStringLiteral("JPEG, progressive") << fiveSevenths << QRect(3, 25, 40, 7);
    QTest::newRow("CMYK, two fifths, left edge") << QStringLiteral("JPEG, CMYK") << twoFifths << QRect(0, 2, 9, 14);
    QTest::newRow("greyscale, two fifths")
        << QStringLiteral("JPEG, greyscale") << twoFifths << QRect(QPoint(0, 0), twoFifths);
    const QString adobe = QStringLiteral("JPEG, Adobe RGB");
    const QString cmyk = QStringLiteral("JPEG, CMYK with a profile");
    QTest::newRow("Adobe RGB, two fifths, one pixel wide") << adobe << twoFifths << QRect(24, 0, 1, 18);
    QTest::newRow("Adobe RGB, five sevenths, bottom edge") << adobe << fiveSevenths << QRect(3, 25, 40, 7);
    QTest::newRow("CMYK with a profile, right edge, one pixel wide") << cmyk << whole << QRect(62, 3, 1, 40);
    QTest::newRow("CMYK with a profile, two fifths, bottom right corner") << cmyk << twoFifths << QRect(17, 11, 8, 7);
    for (const int orientation : {2, 3, 4, 5, 6, 7, 8}) {
        const QString name = recipes().keys().filter(QStringLiteral("EXIF %1").arg(orientation)).value(0);
        const QSize shown = orientation >= 5 ? whole.transposed() : whole;
        const QSize scaled = orientation >= 5 ? twoFifths.transposed() : twoFifths;
        QTest::addRow("EXIF %d, top left corner", orientation) << name << shown << QRect(0, 0, 20, 9);
        QTest::addRow("EXIF %d, two fifths, bottom right", orientation)
            << name << scaled << QRect(QPoint(scaled.width() - 9, scaled.height() - 6), scaled);
    }
}

// Parts at the edges, one pixel wide, and scaled by factors that are no
// powers of two, against the exact area average of convert's decode: the
// DCT's own reduction stays within 8 levels of it on the steep master.
void ImageSourceTest::readsJpegPartsLikeTheIndependentDecoder()
{
    QFETCH(QString, recipe);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const QString path = make(recipe);
    QString error;
    const QImage expected = reference(recipe, path, &error);
    QVERIFY2(!expected.isNull(), qPrintable(error));
    const OpenedImage opened = openImageSource(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QVERIFY(!source.mayBeTransparent());

    const QImage read = source.readScaledPart(scaled, part);
    QVERIFY2(!read.isNull(), qPrintable(source.errorString()));
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    const QImage reference = scaled == expected.size() ? expected : areaAverage(expected, scaled);
    QCOMPARE(firstDifference(read, reference.copy(clipped), scaled.width() > expected.width() ? 3 : 8), QString());
    if (scaled == expected.size()) {
        QImage rect;
        QVERIFY2(source.readRectInto(part, rect), qPrintable(source.errorString()));
        QCOMPARE(firstDifference(rect, expected.copy(part), 3), QString());
        // In bands, the part named first as the composer does.
        source.willRead(part);
        for (int top = part.top(); top <= part.bottom(); top += 2) {
            const QRect band(part.left(), top, part.width(), std::min(2, part.bottom() + 1 - top));
            QVERIFY2(source.readRectInto(band, rect), qPrintable(source.errorString()));
            QCOMPARE(firstDifference(rect, expected.copy(band), 3), QString());
        }
        // And from a fresh source, whose bands come from one decoder kept
        // from band to band until a band of other columns.
        const OpenedImage fresh = openImageSource(path);
        QVERIFY2(fresh.has_value(), qPrintable(fresh.error_or(QString())));
        QCOMPARE(bandsDifference(**fresh, expected, part, 2, 3), QString());
    }
}

void ImageSourceTest::boundsTheJpegSegmentsAndScans_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray progressive = readBytes(make(QStringLiteral("JPEG, progressive")));
    const QByteArray baseline = readBytes(make(QStringLiteral("JPEG, baseline")));
    // Its last scan again and again before the end.
    const qsizetype lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray scan = progressive.mid(lastScan, progressive.size() - 2 - lastScan);
    QTest::newRow("1000 scans") << progressive.left(progressive.size() - 2) + scan.repeated(1000) +
                                       QByteArray("\xFF\xD9", 2);
    const QByteArray comment = jpegSegment(0xFE, QByteArray(1, 'x'));
    QTest::newRow("100000 comment segments") << baseline.left(2) + comment.repeated(100000) + baseline.mid(2);
    QTest::newRow("100000 application segments")
        << baseline.left(2) + jpegSegment(0xE5, QByteArray(1, 'x')).repeated(100000) + baseline.mid(2);
}

// APP2 segments of an ICC profile: its mark, the piece's number and count.
QByteArray iccSegment(int number, int count, const QByteArray& piece)
{
    return jpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(number) + char(count) + piece);
}

void ImageSourceTest::joinsAJpegProfileOrDrawsAsStored_data()
{
    QTest::addColumn<QByteArray>("segments");
    QTest::addColumn<bool>("converted");  // through Display P3, else drawn as stored
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const qsizetype third = p3.size() / 3;
    const QByteArray a = p3.left(third), b = p3.mid(third, third), c = p3.mid(2 * third);
    QTest::newRow("whole") << iccSegment(1, 1, p3) << true;
    QTest::newRow("in three segments") << iccSegment(1, 3, a) + iccSegment(2, 3, b) + iccSegment(3, 3, c) << true;
    QTest::newRow("in three segments, out of order")
        << iccSegment(3, 3, c) + iccSegment(1, 3, a) + iccSegment(2, 3, b) << true;
    QTest::newRow("beside another APP2 segment")
        << jpegSegment(0xE2, QByteArray("FPXR\0\0\0\0", 8)) + iccSegment(1, 1, p3) << true;
    QTest::newRow("a segment missing") << iccSegment(1, 3, a) + iccSegment(3, 3, c) << false;
    QTest::newRow("a segment twice") << iccSegment(1, 2, a) + iccSegment(1, 2, a) << false;
    QTest::newRow("counts that disagree") << iccSegment(1, 2, a) + iccSegment(2, 3, b + c) << false;
    QTest::newRow("numbered 0") << iccSegment(0, 1, p3) << false;
    QTest::newRow("damaged") << iccSegment(1, 1, QByteArray(600, '\x5A')) << false;
    QTest::newRow("cut inside its tags") << iccSegment(1, 1, p3.left(200)) << false;
    QTest::newRow("of grey on YCbCr") << iccSegment(1, 1, QByteArray(p3).replace(16, 4, "GRAY")) << false;
    QTest::newRow("only its mark") << jpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12)) << false;
    // 255 segments of 64 KB: past the 4 MB kept, the rest is passed over.
    const QByteArray full(65519 - 14, '\0');
    QByteArray many;
    for (int n = 1; n <= 255; ++n)
        many += iccSegment(n, 255, full);
    QTest::newRow("16 MB in 255 segments") << many << false;
}

// A profile split into segments is joined whatever their order; one that
// cannot be used leaves the picture as stored, as Qt's reader draws it.
void ImageSourceTest::joinsAJpegProfileOrDrawsAsStored()
{
    QFETCH(QByteArray, segments);
    QFETCH(bool, converted);
    const QString plain = make(QStringLiteral("JPEG, baseline"));
    const QString path = dir.filePath(QStringLiteral("segments.jpg"));
    writeBytes(path, withSegments(readBytes(plain), segments));
    const QString p3 = dir.filePath(QStringLiteral("p3.icc"));
    writeBytes(p3, QColorSpace(QColorSpace::DisplayP3).iccProfile());
    QString error;
    const QStringList throughP3{QStringLiteral("-profile"), p3, QStringLiteral("-profile"),
                                dir.filePath(QStringLiteral("srgb.icc"))};
    const QImage expected = independentDecode(plain, &error, converted ? throughP3 : QStringList());
    QVERIFY2(!expected.isNull(), qPrintable(error));
    const long before = peakRssKilobytes();

    const OpenedImage opened = openImageSource(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage whole;
    QVERIFY2((*opened)->readRectInto(expected.rect(), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, expected, 3), QString());
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
}

void ImageSourceTest::drawsATiffAsStoredWhenItsProfileIsUnusable_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<int>("offset");  // into the profile, where `bytes` replace its own
    QTest::addColumn<QByteArray>("bytes");
    const QString adobe = QStringLiteral("TIFF, Adobe RGB in strips of 4 rows");
    const QString cmyk = QStringLiteral("TIFF, CMYK with a profile in strips of 4 rows");
    // The colour space lies at 16 in the header, the tag table from 128 on.
    QTest::newRow("RGB, its tags damaged") << adobe << 132 << QByteArray(96, '\xA5');
    QTest::newRow("RGB, a grey profile") << adobe << 16 << QByteArray("GRAY");
    QTest::newRow("CMYK, an RGB profile") << cmyk << 16 << QByteArray("RGB ");
}

// Its samples as stored (CMYK by libtiff's own formula, as convert's),
// as Qt's reader draws it.
void ImageSourceTest::drawsATiffAsStoredWhenItsProfileIsUnusable()
{
    QFETCH(QString, recipe);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QByteArray file = readBytes(make(recipe));
    const qsizetype profile = file.indexOf("acsp") - 36;  // its mark lies at 36
    QVERIFY(profile > 0);
    file.replace(profile + offset, bytes.size(), bytes);
    const QString path = dir.filePath(QStringLiteral("badprofile.tiff"));
    writeBytes(path, file);
    QString error;
    const QImage expected = independentDecode(make(recipe), &error);
    QVERIFY2(!expected.isNull(), qPrintable(error));

    const OpenedImage opened = openImageSource(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage whole;
    QVERIFY2((*opened)->readRectInto(expected.rect(), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, expected, 1), QString());
}

// Refused with a reason, or decoded, without keeping what it walks past.
void ImageSourceTest::boundsTheJpegSegmentsAndScans()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QStringLiteral("walk-%1.jpg").arg(QTest::currentDataTag()));
    writeBytes(path, bytes);
    const long before = peakRssKilobytes();

    const OpenedImage opened = openImageSource(path);
    if (!opened) {
        QVERIFY(!opened.error().isEmpty());
    } else {
        QImage whole;
        const bool read = (*opened)->readRectInto(QRect(QPoint(0, 0), (*opened)->size()), whole);
        QCOMPARE(read, (*opened)->errorString().isEmpty());
    }
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
}

void ImageSourceTest::readsTiffPartsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const QSize whole = kMasterSize;
    const QSize twoFifths(25, 18);
    const QSize fiveSevenths(45, 32);
    const std::array<std::tuple<const char*, QSize, QRect>, 10> parts{{
        {"top left corner", whole, QRect(0, 0, 9, 7)},
        {"top edge", whole, QRect(10, 0, 30, 4)},
        {"right edge", whole, QRect(50, 8, 13, 20)},
        {"bottom right corner", whole, QRect(55, 40, 8, 5)},
        {"one pixel wide, left edge", whole, QRect(0, 0, 1, 45)},
        {"one pixel wide, inside", whole, QRect(31, 3, 1, 30)},
        {"last row", whole, QRect(0, 44, 63, 1)},
        {"2/5, bottom edge", twoFifths, QRect(3, 12, 20, 6)},
        {"5/7, right edge", fiveSevenths, QRect(30, 5, 15, 20)},
        {"5/7, one pixel wide", fiveSevenths, QRect(44, 0, 1, 32)},
    }};
    for (const char* recipe : {"TIFF", "TIFF, tiled", "TIFF, strips of 4 rows", "TIFF, with alpha in strips of 5 rows",
                               "TIFF, 16-bit per channel", "TIFF, Adobe RGB in strips of 4 rows",
                               "TIFF, CMYK with a profile in strips of 4 rows", "TIFF, CMYK with a profile, tiled"}) {
        for (const auto& [name, scaled, part] : parts)
            QTest::addRow("%s, %s", recipe, name) << QString::fromLatin1(recipe) << scaled << part;
    }
    // Turned a quarter, the parts as shown of the picture shown 45 x 63.
    for (const char* recipe : {"TIFF, Orientation 5 (transposed)", "TIFF, Orientation 6 (a quarter clockwise), tiled",
                               "TIFF, Orientation 3 (half a turn), tiled"}) {
        const bool turned = !QByteArrayView(recipe).contains("half");
        for (const auto& [name, scaled, part] : parts) {
            const QSize shown = turned ? scaled.transposed() : scaled;
            const QRect shownPart = turned ? QRect(part.top(), part.left(), part.height(), part.width()) : part;
            QTest::addRow("%s, %s", recipe, name) << QString::fromLatin1(recipe) << shown << shownPart;
        }
    }
}

// Strips and tiles cut at every edge of the part, against the exact area
// average of convert's decode (the fixed-point sums round: 2), in sRGB (a
// profile's 8-bit conversion and the reference's 16-bit one: 2 more).
void ImageSourceTest::readsTiffPartsLikeTheIndependentDecoder()
{
    QFETCH(QString, recipe);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const QString path = make(recipe);
    QString error;
    const QImage expected = reference(recipe, path, &error);
    const int slack = recipes().value(recipe).profiled || recipes().value(recipe).cmykProfiled ? 2 : 0;
    QVERIFY2(!expected.isNull(), qPrintable(error));
    const OpenedImage opened = tiffImageKind().open(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QCOMPARE(source.size(), expected.size());

    const bool fullSize = scaled == expected.size();
    const QImage read = source.readScaledPart(scaled, part);
    QVERIFY2(!read.isNull(), qPrintable(source.errorString()));
    const QImage reference = fullSize ? expected : areaAverage(expected, scaled);
    QCOMPARE(firstDifference(read, reference.copy(part), (fullSize ? 1 : 2) + slack), QString());
    if (fullSize) {
        QImage rect;
        QVERIFY2(source.readRectInto(part, rect), qPrintable(source.errorString()));
        QCOMPARE(firstDifference(rect, expected.copy(part), 1 + slack), QString());
        // Bands within one row of strips or tiles are cut from it.
        QCOMPARE(bandsDifference(source, expected, part, 3, 1 + slack), QString());
    }
}

void ImageSourceTest::refusesBrokenTiffs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");  // else perhaps whole (a cut past the pixels)
    const QByteArray strips = readBytes(make(QStringLiteral("TIFF, strips of 4 rows")));
    const QByteArray tiled = readBytes(make(QStringLiteral("TIFF, tiled")));
    for (const qsizetype cut : {qsizetype(8), qsizetype(200), strips.size() / 2})
        QTest::addRow("strips, cut at %lld", qlonglong(cut)) << strips.left(cut) << true;
    QTest::newRow("strips, the last 8 bytes cut") << strips.left(strips.size() - 8) << false;
    QTest::newRow("tiled, cut at half") << tiled.left(tiled.size() / 2) << true;
    // The raw CMYK read through a profile: its pixels come first in the file.
    for (const char* name : {"TIFF, CMYK with a profile in strips of 4 rows", "TIFF, CMYK with a profile, tiled"}) {
        QByteArray damaged = readBytes(make(QString::fromLatin1(name)));
        for (qsizetype i = 100; i < 1000; ++i)
            damaged[i] = char(damaged[i] ^ 0x5A);
        QTest::addRow("%s, pixels damaged", name + 6) << damaged << true;
    }
    // A header that declares 2^31 - 1 rows of 2^31 - 1 pixels, in one strip.
    QByteArray huge("II*\0\x08\0\0\0", 8);
    const auto entry = [](quint16 tag, quint16 type, quint32 value) {
        QByteArray e(12, '\0');
        qToLittleEndian(tag, e.data());
        qToLittleEndian(type, e.data() + 2);
        qToLittleEndian(quint32(1), e.data() + 4);
        qToLittleEndian(value, e.data() + 8);
        return e;
    };
    QByteArray entries = entry(256, 4, 0x7FFFFFFF) + entry(257, 4, 0x7FFFFFFF) + entry(258, 3, 8) + entry(259, 3, 1) +
                         entry(262, 3, 1) + entry(273, 4, 200) + entry(277, 3, 1) + entry(278, 4, 0x7FFFFFFF) +
                         entry(279, 4, 0x7FFFFFFF);
    huge.append(char(9)).append(char(0)).append(entries).append(QByteArray(4, '\0')).append(QByteArray(64, 'x'));
    QTest::newRow("2147483647 x 2147483647") << huge << true;
    QByteArray wide = huge;
    qToLittleEndian(quint32(60000), wide.data() + 10 + 8);
    qToLittleEndian(quint32(60000), wide.data() + 10 + 12 + 8);
    QTest::newRow("60000 x 60000 in one strip") << wide << true;
}

// Refused with a reason when opened or when read, never a crash; what is
// left of a file cut past its pixels may read whole.
void ImageSourceTest::refusesBrokenTiffs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    const QString path = dir.filePath(QStringLiteral("broken-%1.tiff").arg(QTest::currentDataTag()));
    writeBytes(path, bytes);
    const long before = peakRssKilobytes();
    const OpenedImage opened = tiffImageKind().open(path);
    if (!opened) {
        QVERIFY(!opened.error().isEmpty());
    } else {
        QImage whole;
        const bool read = (*opened)->readRectInto(QRect(QPoint(0, 0), (*opened)->size()), whole);
        QCOMPARE(read, (*opened)->errorString().isEmpty());
        QVERIFY(!read || !refused);
    }
    QCOMPARE_LE(peakRssKilobytes() - before, 80 * 1024);
}

QTEST_GUILESS_MAIN(ImageSourceTest)
#include "tst_imagesource.moc"

void ImageSourceTest::saysWhetherItMayBeTransparent_data()
{
    QTest::addColumn<bool>("mayBeTransparent");

    const auto row = [](const char* name, bool transparent) { QTest::newRow(name) << transparent; };
    row("PNG, 8-bit palette", false);
    row("PNG, 8-bit palette with transparency", true);
    row("PNG, 24-bit", false);
    row("PNG, 24-bit with a transparent colour", true);
    row("PNG, 32-bit with alpha", true);
    row("PNG, 16-bit per channel", false);
    row("PNG, 16-bit per channel with alpha", true);
    row("JPEG, baseline", false);
    row("JPEG, progressive", false);
    row("JPEG, greyscale", false);
    row("JPEG, CMYK", false);
    row("JPEG, EXIF 6 (a quarter clockwise)", false);
    row("WebP, lossless and opaque", false);
    row("WebP, lossy", true);
    row("WebP, lossless", true);
    row("GIF, opaque", false);
    row("GIF, a frame short of its screen", true);
    row("GIF, two frames", true);
    row("TIFF", false);
    row("TIFF, with alpha", true);
}

// Known from the header before any decode; a picture said to be opaque
// decodes to opaque pixels only, so nothing need show beneath it.
void ImageSourceTest::saysWhetherItMayBeTransparent()
{
    QFETCH(bool, mayBeTransparent);
    const OpenedImage opened = openImageSource(make(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    ImageSource& source = **opened;
    QCOMPARE(source.mayBeTransparent(), mayBeTransparent);
    QImage whole;
    QVERIFY2(source.readRectInto(QRect(QPoint(0, 0), source.size()), whole), qPrintable(source.errorString()));
    if (!mayBeTransparent)
        QCOMPARE(whole.convertToFormat(QImage::Format_RGB32).convertToFormat(ImageSource::imageFormat), whole);
}

void ImageSourceTest::tellsTheFormatByTheFirstBytes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("claimed");

    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR") << true;
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF") << true;
    QTest::newRow("GIF 87a") << QByteArray("GIF87a") << true;
    QTest::newRow("GIF 89a") << QByteArray("GIF89a\x01\0\x01\0") << true;
    QTest::newRow("WebP") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << true;
    QTest::newRow("TIFF, little-endian") << QByteArray("II*\0\x08\0\0\0", 8) << true;
    QTest::newRow("TIFF, big-endian") << QByteArray("MM\0*\0\0\0\x08", 8) << true;
    QTest::newRow("RIFF, but a sound") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << false;
    QTest::newRow("a PNG cut inside its mark") << QByteArray("\x89PNG") << false;
}

// The formats most pictures come in are told by the bytes already read: no
// plugin opens the file to be asked (here there is no file to open).
void ImageSourceTest::tellsTheFormatByTheFirstBytes()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, claimed);
    QCOMPARE(qtImageKind().claims(dir.filePath(QStringLiteral("no such file")), head), claimed);
}
