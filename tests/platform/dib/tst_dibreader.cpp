// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibfixtures.h"
#include "platform/dib/dibreader.h"
#include "platform/dib/dibwork.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Rows = QList<QList<quint32>>;

// Writes fixture bytes to a temporary file, opens it with DibReader and compares the result with
// pixels worked out apart from it. Qt Test runs a test once for each row its `_data` function
// adds. decodes() checks read() against pixels given by hand; the rectangle, scaling and part
// tests then measure the reader against crops or a slow reference scaling of its own whole
// picture, so a fault in read() is best looked for in decodes() first. The last tests take
// differences of the dibWorkDone() counter to bound the cost of files that claim far more pixels
// than they hold.
constexpr quint32 kSkipped = ~0u;  // in expected index rows: a transparent pixel
// Opaque black: or-ing it onto a 24-bit colour also supplies the alpha byte.
constexpr QRgb kBlack = 0xFF000000u;

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Stops the whole run, since a test that went on would blame the reader for a file that was
    // never written. The QFile closes on return, which flushes the bytes before a reader opens the
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Expected pixels from colour indices, top row first; past the palette is black.
QList<QRgb> lookUp(const Rows& rows, const QList<QRgb>& palette)
{
    QList<QRgb> pixels;
    for (const auto& row : rows) {
        // The skip mark has to be tested first: as the largest quint32 it also lies past any
        // palette and would come out black instead of transparent.
        for (quint32 i : row)
            pixels.append(i == kSkipped ? 0 : i < quint32(palette.size()) ? palette[i] : kBlack);
    }
    return pixels;
}

QStringList hex(const QList<QRgb>& pixels)
{
    QStringList out;
    // Eight padded digits keep the alpha visible, so a failed comparison shows "#ff010203" rather
    // than a decimal number.
    for (QRgb p : pixels)
        out.append(QStringLiteral("#%1").arg(p, 8, 16, QLatin1Char('0')));
    return out;
}

QList<QRgb> pixelsOf(const QImage& image)
{
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        // Reads the stored 32-bit values directly, so premultiplied colours stay premultiplied,
        // whereas QImage::pixel() would convert them back. The image must have a 32-bit format.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixels.append(QList<QRgb>(line, line + image.width()));
    }
    return pixels;
}

// Sample pictures for the rectangle and scaling checks, `width` x `height`.
QByteArray samplePicture(const QString& kind, int width, int height)
{
    DibFixture f;
    f.width = width;
    f.height = height;
    Rows rows;
    for (int y = 0; y < height; ++y) {
        rows.append(QList<quint32>());
        for (int x = 0; x < width; ++x) {
            const bool indexed = kind.startsWith(QLatin1String("4-bit"));
            // Pixel (3, 2) is 75, 80, 42 in red, green and blue. Red stays within its byte up to
            // 11 columns and green up to 7 rows; larger samples would carry into the next channel.
            rows.back().append(indexed ? quint32(x + 2 * y) % 16
                                       : quint32(x * 25) << 16 | quint32(y * 40) << 8 | quint32(x * y * 7 % 256));
        }
    }
    if (kind == QLatin1String("24-bit")) {
        f.bits = dibRows(rows, 24);
    } else if (kind == QLatin1String("32-bit")) {
        f.bitCount = 32;
        f.bits = dibRows(rows, 32);
    } else if (kind == QLatin1String("4-bit top-down")) {
        f.bitCount = 4;
        // The negative height and the `false` given to dibRows() belong together; changing one
        // alone turns the picture upside down.
        f.height = -height;
        f.palette = dibPalette(16);
        f.bits = dibRows(rows, 4, false);
    } else {  // RLE8 with holes left by a delta, a clipped run and an early end
        f.bitCount = 8;
        f.compression = 1;
        f.palette = dibPalette(8);
        // At 7 x 5 the bottom row gets three pixels, then the delta lands on column 5 of the row
        // above, where two of the absolute run's three pixels fit. Two more rows follow, and the
        // early end leaves the top row empty. Any kind not matched above also gets this picture.
        f.bits = dibBytes({3, 1, 0, 2, 2, 1, 0, 3, 4, 5, 6, 0, 0, 0, 7, 2, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1});
    }
    return f.bytes();
}

// Premultiplied box filter with exact coverage; enlarging takes the pixel under the centre.
double coverage(int source, int target, int from, int to)
{
    // Going from 9 to 20 pixels, target 7 has its centre at 7.5 * 9 / 20 = 3.375 and takes source
    // pixel 3. Equal sizes come here too and map each pixel to itself.
    if (to >= from)
        return source == int((target + 0.5) * from / to) ? 1 : 0;
    // Going from 9 to 4 pixels, target 1 spans 2.25 to 4.5 and takes 0.75 of pixel 2, all of pixel
    // 3 and half of pixel 4. The outer max() turns pixels without overlap into 0.
    const double low = double(target) * from / to;
    const double high = double(target + 1) * from / to;
    return std::max(0.0, std::min<double>(source + 1, high) - std::max<double>(source, low));
}

// Visits every source pixel for every target pixel, which is affordable only for the tiny samples
// used here, but leaves no shortcut that could share a mistake with the reader.
QImage referenceScale(const QImage& source, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int ty = 0; ty < size.height(); ++ty) {
        for (int tx = 0; tx < size.width(); ++tx) {
            double sum[4] = {};
            double weights = 0;
            for (int sy = 0; sy < source.height(); ++sy) {
                for (int sx = 0; sx < source.width(); ++sx) {
                    const double w = coverage(sx, tx, source.width(), size.width()) *
                                     coverage(sy, ty, source.height(), size.height());
                    const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                    // The sums use premultiplied values, so a transparent pixel adds to the weight
                    // but brings no colour, and edges next to holes do not darken or take on a
                    // stray tint.
                    sum[0] += w * qRed(p);
                    sum[1] += w * qGreen(p);
                    sum[2] += w * qBlue(p);
                    sum[3] += w * qAlpha(p);
                    weights += w;
                }
            }
            // Dividing by the summed weights handles both cases: shrinking 9 x 6 to 3 x 2 sums to
            // 9, while enlarging sums to 1.
            const auto channel = [&](int c) { return int(std::lround(sum[c] / weights)); };
            reinterpret_cast<QRgb*>(out.scanLine(ty))[tx] = qRgba(channel(0), channel(1), channel(2), channel(3));
        }
    }
    return out;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    const QList<QRgb> pa = pixelsOf(a);
    const QList<QRgb> pb = pixelsOf(b);
    // Walks the first image's pixels and indexes the second alike, so both must have the same
    // size; the caller compares sizes beforehand. Alpha counts as a channel, at shift 24.
    for (qsizetype i = 0; i < pa.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(int(pa[i] >> shift & 0xFF) - int(pb[i] >> shift & 0xFF)));
    }
    return largest;
}

}  // namespace

// Qt Test finds the private slots by name through the meta-object, and a slot ending in `_data`
// feeds the test with the same stem. Renaming one without the other leaves the test without its
// rows.
class TestDibReader : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
    void readRectEqualsCrop_data();
    void readRectEqualsCrop();
    void readScaledMatchesBoxFilter_data();
    void readScaledMatchesBoxFilter();
    void scaledPartIsThatPartOfTheScaledPicture_data();
    void scaledPartIsThatPartOfTheScaledPicture();
    void hugeRleClaimDecodesInParts();
    void workFollowsOutputAndBytes_data();
    void workFollowsOutputAndBytes();
    void rleBandsResumeWhereEarlierBandsLeftOff();
};

void TestDibReader::decodes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRgb>>("pixels");  // top row first; 0 is transparent

    const QList<QRgb> palette = dibPalette(16);
    // The bytes are built as the row is added, so the one fixture `f` can be altered and reused
    // for the next row without touching earlier ones.
    const auto row = [](const char* tag, const DibFixture& f, QSize size, const QList<QRgb>& pixels,
                        const QString& name = QStringLiteral("picture.bmp")) {
        QTest::newRow(tag) << f.bytes() << name << size << pixels;
    };
    const auto rgb = [](const Rows& rows) {
        QList<QRgb> pixels;
        for (const auto& r : rows) {
            for (quint32 v : r)
                pixels.append(kBlack | v);
        }
        return pixels;
    };
    const auto fixture = [](qint32 width, qint32 height, quint16 bitCount, const QByteArray& bits) {
        DibFixture f;
        f.width = width;
        f.height = height;
        f.bitCount = bitCount;
        f.bits = bits;
        return f;
    };

    // Nine pixels of one bit need two bytes, the second with a single pixel in its top bit, and
    // the row is padded to four.
    const Rows oneBit{{1, 0, 1, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 1, 0}};
    DibFixture f = fixture(9, 2, 1, dibRows(oneBit, 1));
    f.palette = {qRgb(10, 20, 30), qRgb(250, 240, 230)};
    row("1-bit, nine pixels across a byte", f, {9, 2}, lookUp(oneBit, f.palette));

    f = fixture(3, 1, 4, dibRows({{2, 5, 0}}, 4));
    // Only entries 0 to 2 are written, so the pixel with index 5 has no colour to find.
    f.palette = palette.first(3);
    row("4-bit, an index past the colour table is black", f, {3, 1}, {palette[2], kBlack, palette[0]});

    const Rows eightBit{{0, 1, 2, 3, 4}, {5, 4, 3, 2, 1}};
    f = fixture(5, 2, 8, dibRows(eightBit, 8));
    f.palette = palette.first(6);
    row("8-bit, odd width pads rows", f, {5, 2}, lookUp(eightBit, palette));

    // 0x4210 holds 16 in each 5-bit field, and 16 * 255 / 31 rounds to 132. 0x8000 sets only the
    // bit that belongs to no field, so it must come out black.
    f = fixture(4, 1, 16, dibRows({{0x7FFF, 0x001F, 0x4210, 0x8000}}, 16));
    row("16-bit, 5-5-5 by default", f, {4, 1}, {qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(132, 132, 132), kBlack});

    const QList<quint32> mask565{0xF800, 0x07E0, 0x001F};
    // 0x0400 is 32 in the 6-bit green field: 32 * 255 / 63 rounds to 130. Blue 1 of 31 rounds to
    // 8.
    const QList<QRgb> pixels565{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 130, 0), qRgb(0, 0, 8)};
    f = fixture(4, 1, 16, dibRows({{0xF800, 0x07E0, 0x0400, 0x0001}}, 16));
    f.compression = 3;
    f.masks = mask565;
    row("16-bit bitfields 5-6-5 after a 40-byte header", f, {4, 1}, pixels565);
    // From 52 bytes on, the fixture puts the masks inside the header instead of after it, so the
    // same pixels now test the other place to read them from.
    f.headerSize = 108;
    row("16-bit bitfields 5-6-5 in a V4 header", f, {4, 1}, pixels565);

    const Rows colours{{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x010203}};
    f = fixture(3, 2, 24, dibRows(colours, 24));
    row("24-bit, bottom-up, padded rows", f, {3, 2}, rgb(colours));
    f.headerSize = 124;
    row("24-bit in a V5 header", f, {3, 2}, rgb(colours));
    f = fixture(3, -2, 24, dibRows(colours, 24, false));
    row("24-bit, top-down", f, {3, 2}, rgb(colours));

    f = fixture(2, 1, 32, dibRows({{0x00123456, 0x80654321}}, 32));
    row("32-bit, the top byte is ignored", f, {2, 1}, rgb({{0x123456, 0x654321}}));

    // Ten-bit fields have to be scaled down: 512 * 255 / 1023 rounds to 128, and the blue value 1
    // rounds to 0.
    f = fixture(2, 1, 32, dibRows({{0x3FF00000 | 512 << 10 | 1, 0x000003FF}}, 32));
    f.compression = 3;
    f.headerSize = 56;
    f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    row("32-bit bitfields 10-10-10 in a V3 header", f, {2, 1}, {qRgb(255, 128, 0), qRgb(0, 0, 255)});

    f = fixture(1, 1, 32, dibRows({{0x00302010}}, 32));
    f.compression = 3;
    f.headerSize = 52;
    // Red and blue are swapped against the usual order, so a reader that ignored the masks would
    // return 0x30, 0x20, 0x10.
    f.masks = {0x0000FF, 0x00FF00, 0xFF0000};
    row("32-bit bitfields, red in the low byte, V2 header", f, {1, 1}, {qRgb(0x10, 0x20, 0x30)});

    const Rows core{{0, 128, 255}, {7, 8, 9}};
    f = fixture(3, 2, 8, dibRows(core, 8));
    f.headerSize = 12;
    // The core header has no field for a colour count, so the table must have all 256 entries that
    // 8 bits can address.
    f.palette = dibPalette(256);
    row("OS/2 core header, 8-bit", f, {3, 2}, lookUp(core, f.palette));

    // 256 colours declared, 4 written: the pixel offset ends the table.
    f = fixture(3, 1, 8, dibRows({{1, 3, 5}}, 8) + QByteArray(1024, '\x55'));
    f.palette = palette.first(4);
    // An explicit 0 declares the full table for the bit count. The 1024 extra bytes keep the file
    // long enough for 256 entries, so a reader that ran past the offset would show index 5 as grey
    // 0x55 instead of black.
    f.colorsUsed = 0;
    row("8-bit, colour table cut short by the pixel offset", f, {3, 1}, {palette[1], palette[3], kBlack});

    const Rows packed{{0, 1, 2}, {3, 2, 1}};
    f = fixture(3, 2, 8, dibRows(packed, 8));
    // No file header means no stored pixel offset: the reader has to work it out from the header
    // and the colour table.
    f.fileHeader = false;
    f.palette = palette.first(4);
    row("packed DIB, 8-bit", f, {3, 2}, lookUp(packed, palette), QStringLiteral("packed.DIB"));

    f = fixture(2, 1, 16, dibRows({{0xF800, 0x001F}}, 16));
    f.fileHeader = false;
    f.compression = 3;
    // The three masks put 12 more bytes between header and pixels, which a computed offset must
    // include.
    f.masks = mask565;
    row("packed DIB, bitfields after a 40-byte header", f, {2, 1}, {qRgb(255, 0, 0), qRgb(0, 0, 255)},
        QStringLiteral("packed.dib"));

    f = fixture(3, 2, 24, dibRows(colours, 24));
    row("a bitmap named .png is still a bitmap", f, {3, 2}, rgb(colours), QStringLiteral("wallpaper.png"));

    const auto rle = [&](int width, int height, quint32 compression, const QByteArray& data) {
        DibFixture r = fixture(width, height, compression == 1 ? 8 : 4, data);
        r.compression = compression;
        r.palette = palette;
        return r;
    };
    const quint32 X = kSkipped;
    const QString rleName = QStringLiteral("PICTURE.RLE");
    // RLE data starts with the bottom row, so the first codes give the second expected row: three
    // 1s, then the absolute run 2, 3, 4. Its odd length brings a padding byte, which must be
    // skipped and not read as a code.
    row("RLE8, runs and an odd absolute run", rle(6, 2, 1, dibBytes({3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 6, 2, 0, 1})),
        {6, 2}, lookUp({{2, 2, 2, 2, 2, 2}, {1, 1, 1, 2, 3, 4}}, palette), rleName);
    // One pixel is painted, then the delta moves one right and one up from column 1, so the run of
    // two starts at column 2 of the middle row. The end code comes before the top row is reached.
    row("RLE8, delta and early end leave pixels transparent", rle(4, 3, 1, dibBytes({1, 1, 0, 2, 1, 1, 2, 3, 0, 1})),
        {4, 3}, lookUp({{X, X, X, X}, {X, X, 3, 3}, {1, X, X, X}}, palette), rleName);
    // The run of five fills three pixels and the absolute run's fourth value is dropped; neither
    // may wrap into the next row.
    row("RLE8, runs past the end of a row are clipped",
        rle(3, 2, 1, dibBytes({5, 1, 0, 0, 0, 4, 1, 2, 3, 1, 0, 0, 0, 1})), {3, 2},
        lookUp({{1, 2, 3}, {1, 1, 1}}, palette), rleName);
    // The run promises five pixels but only two follow. They are kept, and the missing rest is no
    // error.
    row("RLE8, data ending inside an absolute run", rle(5, 2, 1, dibBytes({0, 5, 1, 2})), {5, 2},
        lookUp({{X, X, X, X, X}, {1, 2, X, X, X}}, palette), rleName);
    // 0x12 repeated for five pixels gives 1, 2, 1, 2, 1. Three absolute pixels fill two bytes and
    // need no padding, while five fill three bytes and are followed by one.
    row("RLE4, runs alternate nibbles, odd absolute runs",
        rle(8, 2, 2, dibBytes({5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 3, 0x67, 0, 1})), {8, 2},
        lookUp({{1, 2, 3, 4, 5, 6, 7, 6}, {1, 2, 1, 2, 1, 3, 4, 5}}, palette), rleName);
    row("RLE4, delta", rle(4, 2, 2, dibBytes({0, 2, 2, 1, 2, 0x33, 0, 1})), {4, 2},
        lookUp({{X, X, 3, 3}, {X, X, X, X}}, palette), rleName);
}

void TestDibReader::decodes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fileName);
    QFETCH(QSize, size);
    QFETCH(QList<QRgb>, pixels);

    // Declared before the reader, so it is destroyed after it and the directory is not removed
    // under an object still using the file.
    QTemporaryDir dir;
    DibReader reader(writeFile(dir, fileName, file));
    QVERIFY2(reader.isValid(), qPrintable(reader.errorString()));
    QCOMPARE(reader.size(), size);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.size(), size);
    // Compared as text so that a failure names the colours in hex.
    QCOMPARE(hex(pixelsOf(image)), hex(pixels));
    // Catches a read that succeeds but still leaves a message behind.
    QVERIFY(reader.errorString().isEmpty());
}

void TestDibReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("reason");  // part of errorString()

    // The sound starting point: 4 pixels of 3 bytes make 12-byte rows without padding, and four
    // rows make 48 bytes. Most rows below spoil it in one respect, so that the expected reason is
    // the one met.
    DibFixture good;
    good.width = 4;
    good.height = 4;
    good.bits = QByteArray(48, '\x7f');
    const auto row = [](const char* tag, const QByteArray& bytes, const char* reason) {
        QTest::newRow(tag) << bytes << true << QString::fromLatin1(reason);
    };
    // Each change works on a fresh copy, so the cases cannot affect one another.
    const auto with = [&](auto change) {
        DibFixture f = good;
        change(f);
        return f.bytes();
    };

    QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("cannot open");
    row("empty file", {}, "empty");
    row("text file", "Wallpaper=(None)\r\nTileWallpaper=1\r\n", "not a bitmap");
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop.
    row("PNG signature", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "PNG");
    row("truncated file header", good.bytes().left(10), "truncated");
    row("truncated bitmap header", good.bytes().left(14 + 30), "truncated");
    row("truncated pixel data", good.bytes().chopped(1), "truncated");
    row("zero width", with([](DibFixture& f) { f.width = 0; }), "size");
    row("zero height", with([](DibFixture& f) { f.height = 0; }), "size");
    row("negative width", with([](DibFixture& f) { f.width = -4; }), "size");
    // This value has no positive counterpart in 32 bits, so a reader that simply negated it for a
    // top-down picture would overflow.
    row("height INT_MIN", with([](DibFixture& f) { f.height = INT_MIN; }), "size");
    // A row would need 2147483647 * 3 = 6442450941 bytes, more than 32 bits hold. The stride must
    // be computed wider, and the file is then found too short rather than accepted with a wrapped,
    // small stride.
    row("width 2147483647 overflows the stride", with([](DibFixture& f) {
            f.width = INT_MAX;
            f.height = 1;
        }),
        "truncated");
    row("bit count 0", with([](DibFixture& f) { f.bitCount = 0; }), "bit count");
    row("bit count 64", with([](DibFixture& f) { f.bitCount = 64; }), "bit count");
    row("RLE8 with 4 bits", with([](DibFixture& f) {
            f.bitCount = 4;
            f.compression = 1;
        }),
        "bit count");
    row("bitfields at 24 bits", with([](DibFixture& f) {
            f.compression = 3;
            f.masks = {0xFF0000, 0xFF00, 0xFF};
        }),
        "bit count");
    row("JPEG inside", with([](DibFixture& f) { f.compression = 4; }), "JPEG");
    row("PNG inside", with([](DibFixture& f) { f.compression = 5; }), "PNG");
    row("top-down RLE", with([](DibFixture& f) {
            f.bitCount = 8;
            f.compression = 1;
            f.height = -4;
        }),
        "top-down");
    row("64-byte header", with([](DibFixture& f) { f.headerSize = 64; }), "header");
    // 0xF00F sets two separate groups of bits, which cannot be read as one channel by a shift and
    // a width.
    row("mask with a gap", with([](DibFixture& f) {
            f.bitCount = 16;
            f.compression = 3;
            f.masks = {0xF00F, 0x07E0, 0x001F};
        }),
        "mask");
    row("pixel data offset past the end", with([](DibFixture& f) { f.bitsOffset = 100000; }), "offset");
    // A million entries of four bytes would need 4 MB, far more than the file has, although the
    // two entries in it are well formed.
    row("colour table past the end", with([](DibFixture& f) {
            f.bitCount = 8;
            f.palette = dibPalette(2);
            f.colorsUsed = 1000000;
        }),
        "colour table");
}

void TestDibReader::refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, exists);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path =
        exists ? writeFile(dir, QStringLiteral("broken.bmp"), file) : dir.filePath(QStringLiteral("none.bmp"));
    DibReader reader(path);
    QVERIFY(!reader.isValid());
    // Only part of the message is matched, ignoring case, so its wording may change as long as the
    // reason stays named.
    QVERIFY2(reader.errorString().contains(reason, Qt::CaseInsensitive), qPrintable(reader.errorString()));
    // Every way of reading must return a null image after a failed open, and an error must still
    // be set when the last one has been tried.
    QVERIFY(reader.read().isNull());
    QVERIFY(reader.readScaled(QSize(2, 2)).isNull());
    QVERIFY(reader.readRect(QRect(0, 0, 2, 2)).isNull());
    QVERIFY(!reader.errorString().isEmpty());
}

void TestDibReader::readRectEqualsCrop_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRect>("rect");

    // Meant for the 7 x 5 sample: both corner rectangles clip to 2 x 2, while the last two miss
    // the picture, one starting at column 7 just past the last, the other ending at row -1.
    const QList<std::pair<const char*, QRect>> rects{
        {"inside", {2, 1, 3, 2}},
        {"one column", {5, 0, 1, 5}},
        {"over the top-left corner", {-2, -1, 4, 3}},
        {"over the bottom-right corner", {5, 3, 10, 10}},
        {"whole picture", {0, 0, 7, 5}},
        {"right of the picture", {7, 0, 2, 2}},
        {"above the picture", {0, -3, 7, 3}},
    };
    for (const char* kind : {"24-bit", "4-bit top-down", "RLE8"}) {
        for (const auto& [name, rect] : rects)
            QTest::addRow("%s: %s", kind, name) << samplePicture(QLatin1String(kind), 7, 5) << rect;
    }
}

void TestDibReader::readRectEqualsCrop()
{
    QFETCH(QByteArray, file);
    QFETCH(QRect, rect);

    QTemporaryDir dir;
    DibReader reader(writeFile(dir, QStringLiteral("picture.bmp"), file));
    const QImage full = reader.read();
    QVERIFY2(!full.isNull(), qPrintable(reader.errorString()));
    const QImage part = reader.readRect(rect);
    const QRect clipped = rect & full.rect();
    // A rectangle that misses the picture is an error with a message, while one that only overlaps
    // it is cut to the overlap.
    if (clipped.isEmpty()) {
        QVERIFY(part.isNull());
        QVERIFY(!reader.errorString().isEmpty());
    } else {
        QCOMPARE(part, full.copy(clipped));
    }
}

void TestDibReader::readScaledMatchesBoxFilter_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("target");

    // From 9 x 6, 4 x 4 means 2.25 source pixels across and 1.5 down, so pixels are shared between
    // targets. With 12 x 4 one axis enlarges while the other shrinks, and each must follow its own
    // rule.
    const QList<std::pair<const char*, QSize>> targets{
        {"shrink by 3", {3, 2}}, {"non-integer shrink", {4, 4}},           {"one pixel", {1, 1}},
        {"enlarge", {20, 13}},   {"enlarge across, shrink down", {12, 4}}, {"same size", {9, 6}},
    };
    for (const char* kind : {"24-bit", "32-bit", "4-bit top-down", "RLE8"}) {
        for (const auto& [name, target] : targets)
            QTest::addRow("%s: %s", kind, name) << samplePicture(QLatin1String(kind), 9, 6) << target;
    }
}

void TestDibReader::readScaledMatchesBoxFilter()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, target);

    QTemporaryDir dir;
    DibReader reader(writeFile(dir, QStringLiteral("picture.bmp"), file));
    const QImage full = reader.read();
    QVERIFY2(!full.isNull(), qPrintable(reader.errorString()));
    const QImage scaled = reader.readScaled(target);
    QVERIFY2(!scaled.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(scaled.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(scaled.size(), target);
    // A difference of 1 leaves room for the reader to round differently from the floating-point
    // reference. The size check above has to come first, since the comparison indexes both images
    // alike.
    QCOMPARE_LE(largestChannelDifference(scaled, referenceScale(full, target)), 1);
}

void TestDibReader::scaledPartIsThatPartOfTheScaledPicture_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    // The part is given in coordinates of the scaled picture, not the source: {-5, 10, 40, 9}
    // within 20 x 13 clips to 20 x 3.
    const QList<std::tuple<const char*, QSize, QRect>> parts{
        {"shrunk, inner part", {5, 4}, {1, 1, 3, 2}},      {"shrunk, one pixel", {4, 4}, {3, 0, 1, 1}},
        {"enlarged, inner part", {31, 19}, {7, 3, 11, 9}}, {"part beyond the edges", {20, 13}, {-5, 10, 40, 9}},
        {"whole picture", {9, 6}, {0, 0, 9, 6}},           {"outside", {9, 6}, {9, 0, 2, 2}},
    };
    for (const char* kind : {"24-bit", "4-bit top-down", "RLE8"}) {
        for (const auto& [name, scaled, part] : parts)
            QTest::addRow("%s: %s", kind, name) << samplePicture(QLatin1String(kind), 9, 6) << scaled << part;
    }
}

void TestDibReader::scaledPartIsThatPartOfTheScaledPicture()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    QTemporaryDir dir;
    DibReader reader(writeFile(dir, QStringLiteral("picture.bmp"), file));
    const QImage whole = reader.readScaled(scaled);
    QVERIFY2(!whole.isNull(), qPrintable(reader.errorString()));
    const QImage piece = reader.readScaledPart(scaled, part);
    const QRect clipped = part & whole.rect();
    if (clipped.isEmpty()) {
        QVERIFY(piece.isNull());
        QVERIFY(!reader.errorString().isEmpty());
        return;
    }
    QVERIFY2(!piece.isNull(), qPrintable(reader.errorString()));
    // No tolerance here, unlike against the reference filter: a part must be computed with the
    // same pixel boundaries and rounding as the whole, or parts drawn side by side would show
    // seams.
    QCOMPARE(piece, whole.copy(clipped));
}

// A few bytes of RLE may claim a picture of 30000 x 30000 (3.6 GB decoded) and
// end at once: read() refuses it, but a small part or a small copy is fine.
void TestDibReader::hugeRleClaimDecodesInParts()
{
    DibFixture f;
    f.width = 30000;
    f.height = 30000;
    f.bitCount = 8;
    f.compression = 1;
    f.palette = {qRgb(0, 0, 0), qRgb(200, 100, 50)};
    f.bits = dibBytes({100, 1, 0, 1});  // the bottom row's first 100 pixels, then the end
    QTemporaryDir dir;
    DibReader reader(writeFile(dir, QStringLiteral("huge.rle"), f.bytes()));
    QVERIFY2(reader.isValid(), qPrintable(reader.errorString()));

    QVERIFY(reader.read().isNull());
    QVERIFY(reader.errorString().contains(QLatin1String("too large")));

    // Twenty rows are asked for from row 29990 but only ten exist, so row 9 of the result is the
    // bottom row of the picture.
    const QImage corner = reader.readRect(QRect(0, 29990, 200, 20));
    QCOMPARE(corner.size(), QSize(200, 10));
    // The run covers columns 0 to 99; the checks at column 100 and at row 8 show that nothing
    // beyond it was painted.
    QCOMPARE(corner.pixel(99, 9), qRgb(200, 100, 50));
    QCOMPARE(corner.pixel(100, 9), 0u);
    QCOMPARE(corner.pixel(0, 8), 0u);

    // The bottom-left target pixel covers 100 x 100 source pixels, 100 of them opaque.
    const QImage small = reader.readScaled(QSize(300, 300));
    QVERIFY2(!small.isNull(), qPrintable(reader.errorString()));
    // One pixel in a hundred is opaque, so alpha is 255 / 100, rounded to 3, and 200, 100, 50
    // become 2, 1 and 1. The scan line is read directly because pixel() would undo the
    // premultiplication.
    QCOMPARE(reinterpret_cast<const QRgb*>(small.constScanLine(299))[0], qRgba(2, 1, 1, 3));
    QCOMPARE(small.pixel(1, 299), 0u);
    QCOMPARE(small.pixel(0, 298), 0u);
}

namespace {

// RLE data repeated `count` times, then the end of the bitmap.
QByteArray repeatedRle(const QByteArray& unit, int count)
{
    // The end code comes once, after all repeats; inside the repeated unit it would stop decoding
    // at the first.
    return unit.repeated(count) + dibBytes({0, 1});
}

// A picture that claims `width` x `height` pixels with `bits` as its RLE data.
QByteArray rleClaim(int compression, qint32 width, qint32 height, const QByteArray& bits)
{
    return dibRleFixture(compression, width, height, bits).bytes();
}

enum class Decode { Whole, Scaled, ScaledPart, Rect };

}  // namespace

// Lets Decode travel through the test table's QVariant-based columns. The macro has to stand
// outside any namespace, which is why the unnamed one is closed before it.
Q_DECLARE_METATYPE(Decode)

// A few kilobytes may claim any size. No decode may cost more than the pixels
// it makes plus the bytes it reads, by the reader's own work counter; before
// this held, the first rows took the preview 17 s.
void TestDibReader::workFollowsOutputAndBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Decode>("decode");
    QTest::addColumn<QSize>("size");  // scaled to, or the rectangle's size
    QTest::addColumn<QRect>("part");  // of the scaled picture, or the rectangle

    // 16777215 pixels. With 1000 rows that makes about 16.8 billion claimed pixels from some 4 KB
    // of data.
    constexpr int wide = (1 << 24) - 1;
    // 1000 rows of a 255-pixel run and an end of line: 4 KB.
    const QByteArray rle4Rows = rleClaim(2, wide, 1000, repeatedRle(dibBytes({255, 0x12, 0, 0}), 1000));
    // Runs of 16 pixels 255 apart along each of 100 rows: the widest row a few bytes can paint.
    const QByteArray rle8Gaps =
        rleClaim(1, wide, 100, repeatedRle(dibBytes({16, 3, 0, 2, 255, 0}).repeated(40) + dibBytes({0, 0}), 100));
    // Deltas of 255 rows each up a picture 2^30 rows tall.
    const QByteArray rleTall = rleClaim(1, 64, 1 << 30, repeatedRle(dibBytes({8, 5, 0, 2, 0, 255}), 4000));
    DibFixture plain;
    plain.width = 300;
    plain.height = 200;
    plain.bitCount = 1;
    plain.palette = dibPalette(2);
    // 300 pixels of one bit take 38 bytes, padded to 40. This stored picture is the counterpart to
    // the RLE claims, with all of its data present.
    plain.bits = QByteArray(40 * 200, '\x5a');

    const QRect none;
    QTest::newRow("RLE4 16.7M wide, scaled") << rle4Rows << Decode::Scaled << QSize(640, 400) << none;
    QTest::newRow("RLE4 16.7M wide, preview part")
        << rle4Rows << Decode::ScaledPart << QSize(20000, 40) << QRect(0, 0, 400, 40);
    // The runs end at column 254, so this rectangle is empty of paint; it must still give an
    // image, without walking the millions of columns before it.
    QTest::newRow("RLE4 16.7M wide, far corner")
        << rle4Rows << Decode::Rect << QSize() << QRect(wide - 300, 0, 300, 200);
    QTest::newRow("RLE4 16.7M wide, whole") << rle4Rows << Decode::Whole << QSize() << none;
    QTest::newRow("RLE8 gaps, scaled") << rle8Gaps << Decode::Scaled << QSize(1000, 50) << none;
    // Each repeat advances 16 + 255 = 271 pixels, and 40 of them reach column 10840, so the
    // rectangle cuts through the middle of the painted stretch.
    QTest::newRow("RLE8 gaps, rectangle") << rle8Gaps << Decode::Rect << QSize() << QRect(5000, 0, 2000, 100);
    // The 4000 deltas climb 1020000 rows, about a thousandth of the claimed height, so the top
    // rows asked for next are never reached by the data.
    QTest::newRow("RLE8 2^30 tall, scaled") << rleTall << Decode::Scaled << QSize(64, 300) << none;
    QTest::newRow("RLE8 2^30 tall, top rows") << rleTall << Decode::Rect << QSize() << QRect(0, 0, 64, 50);
    QTest::newRow("1-bit stored, scaled down") << plain.bytes() << Decode::Scaled << QSize(30, 20) << none;
    QTest::newRow("1-bit stored, scaled up") << plain.bytes() << Decode::Scaled << QSize(900, 600) << none;
    QTest::newRow("1-bit stored, whole") << plain.bytes() << Decode::Whole << QSize() << none;
}

void TestDibReader::workFollowsOutputAndBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(Decode, decode);
    QFETCH(QSize, size);
    QFETCH(QRect, part);

    QTemporaryDir dir;
    DibReader reader(writeFile(dir, QStringLiteral("claim.bmp"), file));
    QVERIFY2(reader.isValid(), qPrintable(reader.errorString()));
    // The counter runs on across readers, so only differences mean anything. Taken after
    // construction, it leaves out the work of opening the file.
    const quint64 before = dibWorkDone();
    QImage image;
    switch (decode) {
    case Decode::Whole:
        image = reader.read();
        break;
    case Decode::Scaled:
        image = reader.readScaled(size);
        break;
    case Decode::ScaledPart:
        image = reader.readScaledPart(size, part);
        break;
    case Decode::Rect:
        image = reader.readRect(part);
        break;
    }
    const quint64 work = dibWorkDone() - before;
    // Above 2^28 pixels a whole read is expected to be refused. Widening one factor first matters,
    // as 64 * 2^30 does not fit an int.
    const bool refused = decode == Decode::Whole && qint64(reader.size().width()) * reader.size().height() > 1 << 28;
    QCOMPARE(image.isNull(), refused);
    // A pixel is touched a few times (expanded, summed, stored), and two bytes
    // of RLE paint up to 255 pixels: fixed factors, never the claimed size.
    const quint64 bound = 8 * quint64(image.width()) * quint64(image.height()) + 256 * quint64(file.size());
    // For the 640 x 400 scaling of the 4120-byte RLE4 file the bound is 8 * 256000 + 256 * 4120 =
    // 3102720, thousands of times below the claimed pixels. A refused read has a null image of
    // size 0 and is left with the file's share alone.
    QVERIFY2(work <= bound, qPrintable(QStringLiteral("work %1, bound %2").arg(work).arg(bound)));
}

// Bands read one after another from one reader, top first as the desktop is
// drawn, and then in any order, give exactly the whole picture's rows; with
// what earlier bands learnt, all bands together run through the data about
// once instead of once a band.
void TestDibReader::rleBandsResumeWhereEarlierBandsLeftOff()
{
    // 600 rows of 120 pixels: runs, an absolute run, deltas that move right
    // and up across rows, and rows the data skips.
    QByteArray bits;
    for (int row = 0; row < 600; row += 3) {
        bits += dibBytes({7, row % 8, 4, 1, 2, 3, 4, 0, 2, 9, 1});  // run, absolute, delta 9 right and 1 up
        bits += dibBytes({30, 5, 0, 0});                            // run, end of line
        bits += dibBytes({0, 2, 0, 1});                             // delta one row up: a skipped row
    }
    const QByteArray file = rleClaim(1, 120, 600, bits + dibBytes({0, 1}));
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("bands.rle"), file);
    // Read through a reader of its own, so the one under test starts without anything learnt from
    // a full pass.
    const QImage whole = DibReader(path).read();
    QVERIFY(!whole.isNull());

    DibReader reader(path);
    const quint64 before = dibWorkDone();
    // Thirty bands of 20 rows. The stored data begins at the bottom, so going from the top down
    // asks for the end of the data first, the costly order if each band started over.
    for (int top = 0; top < 600; top += 20)
        QCOMPARE(reader.readRect(QRect(0, top, 120, 20)), whole.copy(0, top, 120, 20));
    const quint64 bands = dibWorkDone() - before;
    const quint64 once = quint64(file.size()) + 2 * quint64(whole.width()) * quint64(whole.height());
    // The allowance is three passes; decoding from the start of the data for each of the thirty
    // bands is what it is there to catch.
    QVERIFY2(bands <= 3 * once, qPrintable(QStringLiteral("bands %1, one pass %2").arg(bands).arg(once)));

    // Jumps back and forth, with overlapping bands and a left edge of 10, so state kept from one
    // band must not leak into another's rows or columns.
    for (const int top : {590, 0, 333, 64, 65, 127, 128, 300})
        QCOMPARE(reader.readRect(QRect(10, top, 100, 7)), whole.copy(10, top, 100, 7));
    // The used reader and a fresh one must agree, so what the bands left behind may save work but
    // not change pixels.
    QCOMPARE(reader.readScaled(QSize(40, 200)), DibReader(path).readScaled(QSize(40, 200)));
}

// The guiless main creates a QCoreApplication, so the test runs without a display; QImage does not
// need one.
QTEST_GUILESS_MAIN(TestDibReader)
#include "tst_dibreader.moc"
