// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG reader's own cases: parts at every edge of the picture, one pixel
// wide, scaled by factors that are no power of two, from every kind of PNG
// it reads, against ImageMagick's decode; which PNGs it leaves to the Qt
// path; reads going on down the picture in bands; and damaged, cut and
// bomb-like files refused with a reason or read within bounds; a picture
// of 100 million pixels read in little memory.

#include "platform/desktop/pngwriter.h"
#include "platform/dib/dibwork.h"
#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/picturefixtures.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>

namespace {

constexpr QSize kMasterSize(63, 45);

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

QTemporaryDir dir;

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
    void leavesOwnColourToQt_data();
    void leavesOwnColourToQt();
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
    const QSize whole = kMasterSize;
    const QSize twoFifths(25, 18);     // 63 x 45 by 2/5
    const QSize fiveSevenths(45, 32);  // by about 5/7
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
    for (const QString& fixture : fixtures().keys()) {
        for (const auto& [name, scaled, part] : parts)
            QTest::addRow("%s, %s", qPrintable(fixture), name) << fixture << scaled << part;
    }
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

void PngImageSourceTest::leavesOwnColourToQt_data()
{
    QTest::addColumn<QByteArray>("type");  // of the chunk put in; empty: none
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("no colour chunk") << QByteArray() << QByteArray() << true;
    QTest::newRow("sRGB") << QByteArray("sRGB") << QByteArray(1, '\0') << true;
    QTest::newRow("gAMA") << QByteArray("gAMA") << QByteArray("\0\0\xB1\x8F", 4) << false;
    QTest::newRow("cHRM") << QByteArray("cHRM") << QByteArray(32, '\1') << false;
    QTest::newRow("iCCP") << QByteArray("iCCP") << QByteArray("icc\0\0xyz", 8) << false;
}

// A PNG of its own colour goes to the reader that converts it to sRGB.
void PngImageSourceTest::leavesOwnColourToQt()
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
    ImageSource& source = **opened;
    QImage whole;
    QVERIFY2(!source.readRectInto(QRect(QPoint(0, 0), source.size()), whole), "the whole picture decoded");
    QVERIFY(source.errorString().startsWith(QLatin1String("Cannot decode the PNG picture: ")));
    QVERIFY(source.readScaledPart(QSize(20, 15), QRect(0, 0, 20, 15)).isNull());
    QVERIFY(!source.errorString().isEmpty());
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
    QString error;
    const QImage decoded = independentDecode(plain, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const long before = peakRssKilobytes();

    const OpenedImage opened = openPng(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QImage whole;
    QVERIFY2((*opened)->readRectInto(decoded.rect(), whole), qPrintable((*opened)->errorString()));
    QCOMPARE(firstDifference(whole, decoded, 0), QString());
    QCOMPARE_LE(peakRssKilobytes() - before, 8 * 1024);
}

QTEST_GUILESS_MAIN(PngImageSourceTest)
#include "tst_pngimagesource.moc"
