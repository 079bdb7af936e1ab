// Times the bitmap reader on wallpaper-sized files it writes itself: full
// decode, decode to a thumbnail and decode of a screen-sized part, each
// against a plain read of the file.

#include "benchutil.h"
#include "platform/dibreader.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <vector>

namespace {

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

QByteArray headers(int width, int height, int bitCount, quint32 compression, quint32 bitsSize, int colours)
{
    const quint32 offset = 14 + 40 + 4 * quint32(colours);
    QByteArray h("BM");
    put32(h, offset + bitsSize);
    put32(h, 0);
    put32(h, offset);
    for (quint32 v : {40u, quint32(width), quint32(height)})
        put32(h, v);
    put16(h, 1);
    put16(h, quint16(bitCount));
    for (quint32 v : {compression, bitsSize, 2835u, 2835u, quint32(colours), 0u})
        put32(h, v);
    for (int i = 0; i < colours; ++i)
        put32(h, quint32(i * 0x010101 ^ (i * 7 & 0xFF) << 16));
    return h;
}

bool writeOrFail(QFile& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

// A smooth 24-bit picture with some texture, written a row at a time.
bool write24(const QString& path, int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !writeOrFail(file, headers(width, height, 24, 0, quint32(qint64(stride) * height), 0)))
        return false;
    QByteArray row(stride, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[3 * x] = char(x * 255 / width);
            row[3 * x + 1] = char(y * 255 / height);
            row[3 * x + 2] = char((x ^ y) & 0xFF);
        }
        if (!writeOrFail(file, row))
            return false;
    }
    return true;
}

// One row of RLE8: encoded runs where values repeat, absolute runs elsewhere.
void encodeRow(const std::vector<uchar>& row, QByteArray& out)
{
    const auto runAt = [&](size_t i) {
        size_t n = 1;
        while (i + n < row.size() && n < 255 && row[i + n] == row[i])
            ++n;
        return n;
    };
    size_t i = 0;
    while (i < row.size()) {
        const size_t run = runAt(i);
        if (run >= 3) {
            out.append(char(run)).append(char(row[i]));
            i += run;
            continue;
        }
        size_t end = i;
        while (end < row.size() && end - i < 255 && runAt(end) < 3)
            ++end;
        if (end - i < 3) {
            for (; i < end; ++i)
                out.append(char(1)).append(char(row[i]));
            continue;
        }
        out.append(char(0)).append(char(end - i));
        for (; i < end; ++i)
            out.append(char(row[i]));
        if (out.size() % 2)
            out.append(char(0));
    }
    out.append(char(0)).append(char(0));
}

// Flat bands of colour, as drawn artwork has, with patches of dithering.
bool writeRle8(const QString& path, int width, int height)
{
    QByteArray data;
    std::vector<uchar> row(static_cast<size_t>(width));
    quint32 seed = 12345;
    const auto random = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int y = 0; y < height; ++y) {
        if (y % 8 == 0)
            seed = quint32(y / 8) * 2654435761u;
        for (int x = 0; x < width;) {
            const int length = std::min(width - x, int(16 + random(400)));
            const bool dithered = random(10) == 0;
            const uchar colour = uchar(random(256));
            for (int k = 0; k < length; ++k, ++x)
                row[size_t(x)] = dithered ? uchar(colour + (x + y) % 3) : colour;
        }
        encodeRow(row, data);
    }
    data.append(char(0)).append(char(1));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           writeOrFail(file, headers(width, height, 8, 1, quint32(data.size()), 256)) && writeOrFail(file, data);
}

// Keeps the decode from being optimised away.
volatile qint64 sink = 0;

void keep(const QImage& image)
{
    sink = sink + image.width() + (image.isNull() ? 0 : image.constBits()[0]);
}

struct Case {
    QString name;
    QString path;
    QSize size;
    int runs;
};

void benchFile(const Case& c, double* plainMs, bench::Result* scaled)
{
    const QString title = c.name + QStringLiteral(" (%1 MB)").arg(QFile(c.path).size() / 1e6, 0, 'f', 1);
    const bench::Result plain = bench::measure([&] { bench::plainRead(c.path); }, c.runs);
    bench::printRow(title + QStringLiteral(": plain read"), plain);
    const bench::Result full = bench::measure([&] { keep(DibReader(c.path).read()); }, c.runs);
    bench::printRow(title + QStringLiteral(": full decode"), full);

    const QSize thumb(300, int(qint64(300) * c.size.height() / c.size.width()));
    const bench::Result small = bench::measure([&] { keep(DibReader(c.path).readScaled(thumb)); }, c.runs);
    bench::printRow(title + QStringLiteral(": decode to %1x%2").arg(thumb.width()).arg(thumb.height()), small,
                    plain.ok && small.ok ? QStringLiteral("%1x plain").arg(small.medianMs / plain.medianMs, 0, 'f', 2)
                                         : QString());
    if (c.size.width() >= 1920 && c.size.height() >= 1080) {
        const QRect rect(QPoint((c.size.width() - 1920) / 2, (c.size.height() - 1080) / 2), QSize(1920, 1080));
        const bench::Result part = bench::measure([&] { keep(DibReader(c.path).readRect(rect)); }, c.runs);
        bench::printRow(title + QStringLiteral(": 1920x1080 rectangle"), part);
    }
    *plainMs = plain.ok ? plain.medianMs : 0;
    *scaled = small;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QList<Case> cases{
        {QStringLiteral("24-bit 1024x768"), dir.filePath(QStringLiteral("small.bmp")), {1024, 768}, 7},
        {QStringLiteral("24-bit 3840x2160"), dir.filePath(QStringLiteral("uhd.bmp")), {3840, 2160}, 5},
        {QStringLiteral("24-bit 8000x6000"), dir.filePath(QStringLiteral("huge.bmp")), {8000, 6000}, 3},
        {QStringLiteral("RLE8 3840x2160"), dir.filePath(QStringLiteral("uhd.rle")), {3840, 2160}, 5},
    };
    for (const Case& c : cases) {
        const bool ok = c.path.endsWith(QLatin1String(".rle")) ? writeRle8(c.path, c.size.width(), c.size.height())
                                                               : write24(c.path, c.size.width(), c.size.height());
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(c.path));
            return 1;
        }
    }

    bench::printHeader(QStringLiteral("DibReader"));
    double hugePlain = 0;
    bench::Result hugeScaled;
    for (const Case& c : cases) {
        double plain = 0;
        bench::Result scaled;
        benchFile(c, &plain, &scaled);
        if (c.size == QSize(8000, 6000)) {
            hugePlain = plain;
            hugeScaled = scaled;
        }
    }
    for (const Case& c : cases)
        QFile::remove(c.path);

    if (hugePlain <= 0 || !hugeScaled.ok) {
        std::printf("\n8000x6000 decode to 300 px wide: no result\n");
        return 1;
    }
    const double ratio = hugeScaled.medianMs / hugePlain;
    const double peakMb = hugeScaled.peakKb / 1024.0;
    std::printf("\n8000x6000 decode to 300 px wide: %.2fx the plain read (target at most 4x), peak %.1f MB "
                "(target under 30 MB): %s\n",
                ratio, peakMb, ratio <= 4 && peakMb < 30 ? "both met" : "NOT MET");
    return 0;
}
