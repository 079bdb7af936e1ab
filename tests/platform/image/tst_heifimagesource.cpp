// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The HEIF reader: HEIC (x265) and AVIF (aom) pictures made here from the
// suite's master picture, with alpha, 10 bits, turned, mirrored, cropped and
// in a grid of tiles, read in parts against ImageMagick's decode; the
// transformations the file asks for applied once; cut, damaged and
// oversized files refused with a reason within a memory bound.

#include "platform/dib/dibwork.h"
#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/openimage.h"
#include "support/testsupport.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <array>

namespace {

QTemporaryDir dir;

// How each fixture is made: the encoder and its arguments, the input file
// first and the output after them. heif-enc writes HEIC through x265;
// avifenc writes AVIF (heif-enc's AVIF encoder aborts here) and is the only
// tool that writes the rotation (irot), mirroring (imir) and crop (clap).
const QMap<QString, QStringList>& fixtures()
{
    static const QMap<QString, QStringList> recipes{
        {QStringLiteral("opaque.heic"), {"heif-enc", "-q", "90", "master.png", "-o"}},
        {QStringLiteral("alpha.heic"), {"heif-enc", "-q", "90", "alpha.png", "-o"}},
        {QStringLiteral("ten.heic"), {"heif-enc", "-q", "90", "-b", "10", "deep.png", "-o"}},
        {QStringLiteral("opaque.avif"), {"avifenc", "-s", "8", "master.png"}},
        {QStringLiteral("alpha.avif"), {"avifenc", "-s", "8", "alpha.png"}},
        {QStringLiteral("ten.avif"), {"avifenc", "-s", "8", "-d", "10", "deepalpha.png"}},
        {QStringLiteral("turned.avif"), {"avifenc", "-s", "8", "--irot", "1", "master.png"}},
        {QStringLiteral("mirrored.avif"), {"avifenc", "-s", "8", "--imir", "1", "master.png"}},
        {QStringLiteral("turned and mirrored.avif"),
         {"avifenc", "-s", "8", "--irot", "3", "--imir", "0", "master.png"}},
        {QStringLiteral("exif turned.avif"), {"avifenc", "-s", "8", "--exif", "orientation6.exif", "master.png"}},
        {QStringLiteral("cropped.avif"), {"avifenc", "-s", "8", "--crop", "4,6,50,30", "master.png"}},
        {QStringLiteral("grid.avif"), {"avifenc", "-s", "8", "-g", "2x2", "square.png"}},
        {QStringLiteral("profile p3.avif"), {"avifenc", "-s", "8", "--icc", "p3.icc", "master.png"}},
        {QStringLiteral("profile damaged.avif"), {"avifenc", "-s", "8", "--icc", "damaged.icc", "master.png"}},
        // Coded at 8192 x 4320, made to declare less by their ispe patched.
        {QStringLiteral("coded large.png"), {"convert", "-size", "8192x4320", "xc:#336699"}},
        {QStringLiteral("coded large.heic"), {"heif-enc", "-q", "50", "coded large.png", "-o"}},
        {QStringLiteral("coded large.avif"), {"avifenc", "-s", "10", "coded large.png"}},
        {QStringLiteral("coded large grid.avif"), {"avifenc", "-s", "10", "-g", "2x2", "coded large.png"}},
        {QStringLiteral("coded deep.png"),
         {"convert", "-size", "8192x4320", "-depth", "16", "xc:rgba(20%,40%,60%,0.5)"}},
        {QStringLiteral("coded deep grid.avif"), {"avifenc", "-s", "10", "-d", "10", "-g", "2x2", "coded deep.png"}},
    };
    return recipes;
}

QString make(const QString& name)
{
    const QString path = dir.filePath(name);
    if (QFile::exists(path))
        return path;
    QStringList arguments = fixtures().value(name);
    for (const QString& argument : arguments) {
        if (fixtures().contains(argument))
            (void)make(argument);
    }
    QProcess encoder;
    encoder.setWorkingDirectory(dir.path());
    encoder.start(arguments.takeFirst(), arguments << name);
    if (!encoder.waitForFinished(60000) || encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0)
        qFatal("%s: %s %s", qPrintable(arguments.join(' ')), qPrintable(encoder.errorString()),
               encoder.readAllStandardError().constData());
    return path;
}

// The decode the reader is compared with, and the largest difference of a
// channel measured against it. ImageMagick (6.9) converts HEIC's colours
// itself, within 2; it reads HEIC's alpha as opaque and cannot put AVIF's
// grids together, so those go to avifdec (libavif, within 1 of libheif's
// conversion) and, where avifdec leaves the file's turn, mirroring or crop
// unapplied, to heif-convert. The PNGs those two write are read by convert.
struct Reference {
    const char* decoder;
    int tolerance;
};

Reference referenceFor(const QString& fixture)
{
    if (fixture.endsWith(QLatin1String(".heic")))
        return fixture.startsWith(QLatin1String("alpha")) ? Reference{"heif-convert", 0} : Reference{"convert", 2};
    const bool transformed = fixture.startsWith(QLatin1String("turned")) ||
                             fixture.startsWith(QLatin1String("mirrored")) ||
                             fixture.startsWith(QLatin1String("cropped"));
    return transformed ? Reference{"heif-convert", 0} : Reference{"avifdec", 1};
}

QImage referenceDecode(const QString& path, const Reference& reference, QString* error)
{
    if (qstrcmp(reference.decoder, "convert") == 0)
        return independentDecode(path, error);
    const QString png = path + QStringLiteral(".png");
    QProcess decoder;
    decoder.start(QString::fromLatin1(reference.decoder), {path, png});
    if (!decoder.waitForFinished(60000) || decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0) {
        *error = decoder.program() + QStringLiteral(": ") + QString::fromLocal8Bit(decoder.readAllStandardError());
        return {};
    }
    return independentDecode(png, error);
}

OpenedImage openHeif(const QString& path)
{
    return heifImageKind().open(path);
}

// `bytes` with every `from` replaced by `to`, which must be there.
QByteArray patched(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    if (!bytes.contains(from))
        qFatal("nothing to patch");
    return bytes.replace(from, to);
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// An image spatial extent property of `width` x `height`.
QByteArray ispe(quint32 width, quint32 height)
{
    return be32(20) + "ispe" + be32(0) + be32(width) + be32(height);
}

// grid.avif's grid box data: version, flags, rows and columns less one,
// then its 16-bit size (128 x 128, 2 x 2 tiles).
QByteArray gridData(int rows, int columns, quint16 width, quint16 height)
{
    QByteArray data(2, '\0');
    data.append(char(rows - 1)).append(char(columns - 1));
    for (const quint16 side : {width, height})
        data.append(char(side >> 8)).append(char(side & 0xFF));
    return data;
}

}  // namespace

class HeifImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsPartsLikeTheIndependentDecoder_data();
    void readsPartsLikeTheIndependentDecoder();
    void appliesTheFilesTransformationsOnce_data();
    void appliesTheFilesTransformationsOnce();
    void convertsItsProfileToSrgb_data();
    void convertsItsProfileToSrgb();
    void tellsDepthAndTransparency_data();
    void tellsDepthAndTransparency();
    void claimsByTheFileTypeBox_data();
    void claimsByTheFileTypeBox();
    void isOpenedAsAPicture();
    void refusesCutAndDamagedFiles_data();
    void refusesCutAndDamagedFiles();
    void refusesOversizedDeclarations_data();
    void refusesOversizedDeclarations();
    void refusesGridsTheirTilesDoNotFit_data();
    void refusesGridsTheirTilesDoNotFit();
    void refusesAPictureOtherThanItsHeaderSays();
};

void HeifImageSourceTest::initTestCase()
{
    QVERIFY(dir.isValid());
    const QImage opaque = gradedPicture(kMasterSize, false).convertToFormat(QImage::Format_RGB32);
    QVERIFY(opaque.save(dir.filePath("master.png")));
    QVERIFY(gradedPicture(kMasterSize, true).save(dir.filePath("alpha.png")));
    // 16-bit samples, so that the encoders keep 10 of them.
    QVERIFY(opaque.convertToFormat(QImage::Format_RGBX64).save(dir.filePath("deep.png")));
    QVERIFY(
        gradedPicture(kMasterSize, true).convertToFormat(QImage::Format_RGBA64).save(dir.filePath("deepalpha.png")));
    writeBytes(dir.filePath("p3.icc"), QColorSpace(QColorSpace::DisplayP3).iccProfile());
    writeBytes(dir.filePath("srgb.icc"), QColorSpace(QColorSpace::SRgb).iccProfile());
    QByteArray damaged(600, '\0');
    for (qsizetype i = 0; i < damaged.size(); ++i)
        damaged[i] = char(i * 37 + 11);
    writeBytes(dir.filePath("damaged.icc"), damaged);
    // Exif saying "turn a quarter clockwise".
    writeBytes(dir.filePath("orientation6.exif"), QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01"
                                                             "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0",
                                                             32));
    // A grid's tiles are at least 64 x 64.
    QVERIFY(
        gradedPicture(QSize(128, 128), false).convertToFormat(QImage::Format_RGB32).save(dir.filePath("square.png")));
}

void HeifImageSourceTest::readsPartsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    for (const QString& fixture : fixtures().keys()) {
        // Compared below: in sRGB, and with the plain picture turned (the
        // references would turn it by the Exif orientation besides); the
        // large ones are only made to be patched.
        if (fixture.startsWith(QLatin1String("profile")) || fixture.startsWith(QLatin1String("exif")) ||
            fixture.startsWith(QLatin1String("coded")))
            continue;
        const QSize whole = fixture.startsWith(QLatin1String("turned")) ? kMasterSize.transposed()
                            : fixture == QLatin1String("cropped.avif")  ? QSize(50, 30)
                            : fixture == QLatin1String("grid.avif")     ? QSize(128, 128)
                                                                        : kMasterSize;
        const QSize twoFifths = whole * 2 / 5;
        const QSize fiveSevenths = whole * 5 / 7;
        const std::array<std::tuple<const char*, QSize, QRect>, 7> parts{{
            {"whole", whole, QRect(QPoint(0, 0), whole)},
            {"top left corner", whole, QRect(0, 0, 9, 7)},
            {"bottom right corner", whole, QRect(whole.width() - 8, whole.height() - 6, 8, 6)},
            {"one pixel wide, last column", whole, QRect(whole.width() - 1, 0, 1, whole.height())},
            {"one pixel, last row", whole, QRect(3, whole.height() - 1, 1, 1)},
            {"2/5, bottom edge", twoFifths, QRect(3, twoFifths.height() - 6, 11, 6)},
            {"5/7, right edge", fiveSevenths, QRect(fiveSevenths.width() - 15, 5, 15, fiveSevenths.height() - 9)},
        }};
        for (const auto& [name, scaled, part] : parts)
            QTest::addRow("%s, %s", qPrintable(fixture), name) << fixture << scaled << part;
    }
}

// At full size within the reference's tolerance; 10-bit samples are
// rounded to 8 as convert rounds 16-bit ones. Scaled parts are within the
// area average's rounding besides.
void HeifImageSourceTest::readsPartsLikeTheIndependentDecoder()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const QString path = make(fixture);
    const Reference reference = referenceFor(fixture);
    QString error;
    const QImage decoded = referenceDecode(path, reference, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openHeif(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE(partDifference(**opened, decoded, scaled, part, reference.tolerance), QString());
}

void HeifImageSourceTest::appliesTheFilesTransformationsOnce_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("unturned");
    QTest::addColumn<QTransform>("turn");
    QTest::addColumn<Qt::Orientations>("mirror");
    QTest::addColumn<QRect>("crop");
    // irot turns anticlockwise; imir 1 mirrors left to right, 0 top to
    // bottom, after the turn.
    QTest::newRow("a quarter anticlockwise")
        << "turned.avif"
        << "opaque.avif" << QTransform().rotate(-90) << Qt::Orientations() << QRect();
    QTest::newRow("left to right") << "mirrored.avif"
                                   << "opaque.avif" << QTransform() << Qt::Orientations(Qt::Horizontal) << QRect();
    QTest::newRow("three quarters, then top to bottom")
        << "turned and mirrored.avif"
        << "opaque.avif" << QTransform().rotate(90) << Qt::Orientations(Qt::Vertical) << QRect();
    // avifenc writes Exif orientation 6 as an irot as well: turned once,
    // not again for the Exif.
    QTest::newRow("Exif orientation 6 with its irot")
        << "exif turned.avif"
        << "opaque.avif" << QTransform().rotate(90) << Qt::Orientations() << QRect();
    QTest::newRow("cropped") << "cropped.avif"
                             << "opaque.avif" << QTransform() << Qt::Orientations() << QRect(4, 6, 50, 30);
}

// The turned, mirrored or cropped picture as the plain one's pixels turned
// here: the coded pixels are the same, so they agree exactly.
void HeifImageSourceTest::appliesTheFilesTransformationsOnce()
{
    QFETCH(QString, fixture);
    QFETCH(QString, unturned);
    QFETCH(QTransform, turn);
    QFETCH(Qt::Orientations, mirror);
    QFETCH(QRect, crop);
    const OpenedImage plain = openHeif(make(unturned));
    const OpenedImage turned = openHeif(make(fixture));
    QVERIFY2(plain.has_value() && turned.has_value(), "not opened");
    QImage plainPixels;
    QImage turnedPixels;
    QVERIFY((*plain)->readRectInto(QRect(QPoint(0, 0), (*plain)->size()), plainPixels));
    QVERIFY((*turned)->readRectInto(QRect(QPoint(0, 0), (*turned)->size()), turnedPixels));
    const QImage whole = plainPixels.transformed(turn).mirrored(mirror & Qt::Horizontal, mirror & Qt::Vertical);
    const QImage expected = crop.isNull() ? whole : whole.copy(crop);
    QCOMPARE(firstDifference(turnedPixels, expected, 0), QString());
}

void HeifImageSourceTest::convertsItsProfileToSrgb_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("profile");  // empty: drawn as stored
    QTest::newRow("Display P3") << "profile p3.avif"
                                << "p3.icc";
    QTest::newRow("a damaged profile") << "profile damaged.avif" << QString();
}

// The same coded pixels as opaque.avif, turned into sRGB through the
// profile by convert (16-bit lcms2 there, 8-bit here: within 2); a profile
// lcms2 refuses leaves them as they are.
void HeifImageSourceTest::convertsItsProfileToSrgb()
{
    QFETCH(QString, fixture);
    QFETCH(QString, profile);
    const OpenedImage plain = openHeif(make(QStringLiteral("opaque.avif")));
    const OpenedImage tagged = openHeif(make(fixture));
    QVERIFY2(plain.has_value() && tagged.has_value(), "not opened");
    QImage stored;
    QVERIFY((*plain)->readRectInto(QRect(QPoint(0, 0), (*plain)->size()), stored));
    QImage expected = stored;
    if (!profile.isEmpty()) {
        const QString png = dir.filePath(QStringLiteral("stored.png"));
        QVERIFY(stored.save(png));
        QString error;
        expected = independentDecode(png, &error,
                                     {QStringLiteral("-profile"), dir.filePath(profile), QStringLiteral("-profile"),
                                      dir.filePath(QStringLiteral("srgb.icc"))});
        QVERIFY2(!expected.isNull(), qPrintable(error));
    }
    QImage read;
    QVERIFY((*tagged)->readRectInto(QRect(QPoint(0, 0), (*tagged)->size()), read));
    QCOMPARE(firstDifference(read, expected, profile.isEmpty() ? 0 : 2), QString());
    QCOMPARE(firstDifference(read, stored, 2).isEmpty(), profile.isEmpty());
}

void HeifImageSourceTest::tellsDepthAndTransparency_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("mayBeTransparent");
    QTest::addColumn<int>("bitDepth");  // luma bits for each colour and alpha
    QTest::newRow("HEIC, opaque") << "opaque.heic" << false << 24;
    QTest::newRow("HEIC with alpha") << "alpha.heic" << true << 32;
    QTest::newRow("HEIC, 10 bits") << "ten.heic" << false << 30;
    QTest::newRow("AVIF, opaque") << "opaque.avif" << false << 24;
    QTest::newRow("AVIF with alpha") << "alpha.avif" << true << 32;
    QTest::newRow("AVIF, 10 bits with alpha") << "ten.avif" << true << 40;
}

// The header's alpha is what the pixels show: opaque pictures are opaque.
void HeifImageSourceTest::tellsDepthAndTransparency()
{
    QFETCH(QString, fixture);
    QFETCH(bool, mayBeTransparent);
    QFETCH(int, bitDepth);
    const OpenedImage opened = openHeif(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->mayBeTransparent(), mayBeTransparent);
    QCOMPARE((*opened)->bitDepth(), bitDepth);
    QImage pixels;
    QVERIFY((*opened)->readRectInto(QRect(QPoint(0, 0), (*opened)->size()), pixels));
    bool clear = false;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            clear = clear || qAlpha(pixels.pixel(x, y)) != 255;
    }
    QCOMPARE(clear, mayBeTransparent);
}

void HeifImageSourceTest::claimsByTheFileTypeBox_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("claimed");
    const auto ftyp = [](QByteArrayView brands) {
        return be32(quint32(8 + brands.size())) + "ftyp" + brands.toByteArray();
    };
    QTest::newRow("HEIC") << ftyp(QByteArrayLiteral("heic\0\0\0\0mif1heic")) << true;
    QTest::newRow("AVIF") << ftyp(QByteArrayLiteral("avif\0\0\0\0avifmif1miafMA1A")) << true;
    QTest::newRow("an AVIF sequence") << ftyp(QByteArrayLiteral("avis\0\0\0\0avismsf1")) << true;
    QTest::newRow("a 10-bit HEIC") << ftyp(QByteArrayLiteral("heix\0\0\0\0")) << true;
    QTest::newRow("HEIF by a compatible brand") << ftyp(QByteArrayLiteral("xyzw\0\0\0\0isommif1")) << true;
    QTest::newRow("an MP4 video") << ftyp(QByteArrayLiteral("isom\0\0\0\x02isomiso2mp41")) << false;
    QTest::newRow("a QuickTime film") << ftyp(QByteArrayLiteral("qt  \0\0\0\0qt  ")) << false;
    QTest::newRow("a brand past the box's end") << ftyp(QByteArrayLiteral("isom\0\0\0\0")) + "mif1" << false;
    QTest::newRow("cut in its box") << ftyp(QByteArrayLiteral("heic\0\0\0\0")).first(11) << false;
    QTest::newRow("no file type box") << QByteArray("\0\0\0\x10moovheic\0\0\0\0", 16) << false;
}

void HeifImageSourceTest::claimsByTheFileTypeBox()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, claimed);
    QCOMPARE(heifImageKind().claims(dir.filePath(QStringLiteral("no such file")), head), claimed);
}

// Through the format table, with the header the information box shows.
void HeifImageSourceTest::isOpenedAsAPicture()
{
    const OpenedPicture picture = openPicture(make(QStringLiteral("ten.avif")));
    QVERIFY2(picture.image.has_value(), qPrintable(picture.image.error_or(QString())));
    QVERIFY(picture.header.has_value());
    QCOMPARE(picture.header->width, kMasterSize.width());
    QCOMPARE(picture.header->height, kMasterSize.height());
    QCOMPARE(picture.header->bitDepth, 40);
}

void HeifImageSourceTest::refusesCutAndDamagedFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("percent");   // of the file kept
    QTest::addColumn<bool>("damaged");  // the rest is kept, its middle overwritten
    for (const char* fixture : {"alpha.heic", "alpha.avif", "grid.avif"}) {
        for (int percent : {3, 30, 60, 95})
            QTest::addRow("%s, cut to %d%%", fixture, percent) << QString::fromLatin1(fixture) << percent << false;
        QTest::addRow("%s, damaged", fixture) << QString::fromLatin1(fixture) << 50 << true;
    }
    QTest::newRow("empty") << QStringLiteral("opaque.heic") << 0 << false;
}

// No source, with the reason; or one whose decodes fail with it. Damaged
// coded data may still decode: then it is read as the picture it gives.
void HeifImageSourceTest::refusesCutAndDamagedFiles()
{
    QFETCH(QString, fixture);
    QFETCH(int, percent);
    QFETCH(bool, damaged);
    QByteArray bytes = readBytes(make(fixture));
    if (damaged)
        bytes.replace(bytes.size() * percent / 100, 16, QByteArray(16, '\xA5'));
    else
        bytes.truncate(bytes.size() * percent / 100);
    const QString path = dir.filePath(QStringLiteral("broken.heic"));
    writeBytes(path, bytes);
    const long before = peakRssKilobytes();

    const OpenedImage opened = openHeif(path);
    if (!opened) {
        QVERIFY2(opened.error().startsWith(QLatin1String("Cannot read the HEIF picture")), qPrintable(opened.error()));
        return;
    }
    ImageSource& source = **opened;
    QImage whole;
    const bool read = source.readRectInto(QRect(QPoint(0, 0), source.size()), whole);
    QVERIFY2(damaged || !read, "a cut picture decoded");
    if (!read) {
        QVERIFY2(source.errorString().startsWith(QLatin1String("Cannot decode the HEIF picture")),
                 qPrintable(source.errorString()));
        QVERIFY(source.readScaledPart(QSize(20, 15), QRect(0, 0, 20, 15)).isNull());
        QVERIFY(!source.errorString().isEmpty());
    }
    QCOMPARE_LE(peakRssKilobytes() - before, 16 * 1024);
}

void HeifImageSourceTest::refusesOversizedDeclarations_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a side past libheif's limit")
        << "alpha.heic" << ispe(63, 45) << ispe(65535, 45) << "Cannot read the HEIF picture: Memory allocation error";
    QTest::newRow("over the decode limit")
        << "opaque.avif" << ispe(63, 45) << ispe(30000, 30000)
        << "A 30000 x 30000 picture is too large to decode (the limit is 256 MB decoded)";
    // heif-enc keeps a picture of odd size in a grid of one tile.
    QTest::newRow("an image far larger than its grid")
        << "opaque.heic" << ispe(63, 45) << ispe(8000, 8000)
        << "The HEIF picture's grid is 63 x 45, not the 8000 x 8000 of its image";
    // Its one extent in the idat box moved on by 7 bytes, past the box.
    QTest::newRow("a grid whose data lies past its box")
        << "opaque.heic" << QByteArray::fromHex("0002000100000000000000010000000000000008")
        << QByteArray::fromHex("0002000100000000000700010000000000000008")
        << "The HEIF picture's grid cannot be read from its boxes";
    QTest::newRow("a grid far larger than its image")
        << "grid.avif" << gridData(2, 2, 128, 128) << gridData(2, 2, 30000, 30000)
        << "The HEIF picture's grid is 30000 x 30000, not the 128 x 128 of its image";
    QTest::newRow("a grid of 65536 tiles") << "grid.avif" << gridData(2, 2, 128, 128) << gridData(256, 256, 128, 128)
                                           << "The HEIF picture's grid has 65536 tiles (at most 4096 are read)";
    // libheif allocates what the stream codes: about 258 MB for this one.
    QTest::newRow("a HEIC coded far larger than it declares")
        << "coded large.heic" << ispe(8192, 4320) << ispe(64, 64)
        << "The HEIF picture's image is coded at 8192 x 4320, larger than the 64 x 64 it declares";
    QTest::newRow("an AVIF coded far larger than it declares")
        << "coded large.avif" << ispe(8192, 4320) << ispe(64, 64)
        << "The HEIF picture's image is coded at 8192 x 4320, larger than the 64 x 64 it declares";
    QTest::newRow("a grid whose tiles are coded larger than they declare")
        << "coded large grid.avif" << ispe(4096, 2160) << ispe(64, 64)
        << "The HEIF picture's image is coded at 4096 x 2160, larger than the 64 x 64 it declares";
    // libheif decodes each tile at its own size: four of 4096 x 2160 would
    // cost as much for a 128 x 128 grid.
    QTest::newRow("a grid whose tiles declare more than it needs")
        << "grid.avif" << ispe(64, 64) << ispe(200, 64)
        << "The HEIF picture's grid tiles are 200 x 64, not what its 2 x 2 grid of 128 x 128 needs";

    // The sequence header OBU after the temporal delimiter, cut to no bytes.
    QTest::newRow("an AVIF whose sequence header cannot be read")
        << "opaque.avif" << QByteArray::fromHex("12000a09") << QByteArray::fromHex("12000a00")
        << "Cannot read the HEIF picture's coded size: a sequence header cannot be read";
}

// Refused from the file's boxes, before anything the size declared is
// allocated.
void HeifImageSourceTest::refusesOversizedDeclarations()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, reason);
    const QString path = dir.filePath(QStringLiteral("oversized.heic"));
    writeBytes(path, patched(readBytes(make(fixture)), from, to));
    const long before = peakRssKilobytes();
    const quint64 workBefore = dibWorkDone();

    const OpenedImage opened = openHeif(path);
    QVERIFY(!opened.has_value());
    QVERIFY2(opened.error().startsWith(reason), qPrintable(opened.error()));
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
    QCOMPARE(dibWorkDone(), workBefore);
}

void HeifImageSourceTest::refusesGridsTheirTilesDoNotFit_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("made");  // the grid's size and its image's, as made
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<QString>("reason");
    QTest::newRow("tiles short of the grid")
        << "grid.avif" << QSize(128, 128) << QSize(129, 128)
        << "The HEIF picture's grid tiles are 64 x 64, not what its 2 x 2 grid of 129 x 128 needs";
    // Four 4096 x 2160 tiles, 10 bits with alpha, over a picture of 4097 x
    // 2161: each is coded as it declares and they cover the grid as they
    // must, yet the decoder's buffers for them are four times the picture's:
    // 295 MB with the canvas of the alpha's grid.
    QTest::newRow("tiles that together pass the decode limit")
        << "coded deep grid.avif" << QSize(8192, 4320) << QSize(4097, 2161)
        << "The HEIF picture's coded images need 295 MB to decode (the limit is 256 MB decoded)";
}

// A 2 x 2 grid and its image declared at another size together, so that
// the grid is its image's size but not its tiles'.
void HeifImageSourceTest::refusesGridsTheirTilesDoNotFit()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, made);
    QFETCH(QSize, declared);
    QFETCH(QString, reason);
    const QByteArray image =
        patched(readBytes(make(fixture)), ispe(made.width(), made.height()), ispe(declared.width(), declared.height()));
    const QString path = dir.filePath(QStringLiteral("regridded.avif"));
    writeBytes(path, patched(image, gridData(2, 2, quint16(made.width()), quint16(made.height())),
                             gridData(2, 2, quint16(declared.width()), quint16(declared.height()))));
    const long before = peakRssKilobytes();

    const OpenedImage opened = openHeif(path);
    QVERIFY(!opened.has_value());
    QCOMPARE(opened.error(), reason);
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
}

// A header of 8000 x 8000 over the coded 63 x 45: libheif decodes what is
// coded, which is refused rather than shown at a size the header does not
// give, and nothing of the size claimed is allocated.
void HeifImageSourceTest::refusesAPictureOtherThanItsHeaderSays()
{
    const QString path = dir.filePath(QStringLiteral("claimed.avif"));
    writeBytes(path, patched(readBytes(make(QStringLiteral("opaque.avif"))), ispe(63, 45), ispe(8000, 8000)));
    const long before = peakRssKilobytes();

    const OpenedImage opened = openHeif(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), QSize(8000, 8000));
    QImage corner;
    QVERIFY(!(*opened)->readRectInto(QRect(0, 0, 16, 16), corner));
    QCOMPARE((*opened)->errorString(), QStringLiteral("The picture decoded at another size than its header gives"));
    QVERIFY((*opened)->readScaledPart(QSize(1920, 1080), QRect(0, 0, 1920, 1080)).isNull());
    QCOMPARE((*opened)->errorString(), QStringLiteral("The picture decoded at another size than its header gives"));
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
}

QTEST_GUILESS_MAIN(HeifImageSourceTest)
#include "tst_heifimagesource.moc"
