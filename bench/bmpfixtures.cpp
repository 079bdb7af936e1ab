// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bmpfixtures.h"

#include "benchutil.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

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

// Each channel of `colour` moved by -16 to 15, by a hash of the pixel's place.
quint32 withGrain(quint32 colour, QPoint p)
{
    quint32 h = quint32(p.x()) * 73856093u ^ quint32(p.y()) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    quint32 out = 0;
    for (int shift : {0, 8, 16}) {
        const int moved = int(colour >> shift & 0xFF) + int(h >> (shift / 8 * 5) & 31) - 16;
        out |= quint32(std::clamp(moved, 0, 255)) << shift;
    }
    return out;
}

bool writeOrFail(QFile& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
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

}  // namespace

bool write24(const QString& path, int width, int height, Texture texture)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !writeOrFail(file, headers(width, height, 24, 0, quint32(qint64(stride) * height), 0)))
        return false;
    const QSize size(width, height);
    QByteArray row(stride, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const quint32 colour = write24Pixel(size, QPoint(x, height - 1 - y), texture);
            row[3 * x] = char(colour & 0xFF);
            row[3 * x + 1] = char(colour >> 8 & 0xFF);
            row[3 * x + 2] = char(colour >> 16 & 0xFF);
        }
        if (!writeOrFail(file, row))
            return false;
    }
    return true;
}

// The sizes in the headers are known only at the end, so they are written
// again once all rows are out.
bool writeRle8(const QString& path, int width, int height)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !writeOrFail(file, headers(width, height, 8, 1, 0, 256)))
        return false;
    std::vector<uchar> row(static_cast<size_t>(width));
    QByteArray encoded;
    quint32 bitsSize = 0;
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
        encoded.clear();
        encodeRow(row, encoded);
        if (y == height - 1)
            encoded.append(char(0)).append(char(1));
        if (!writeOrFail(file, encoded))
            return false;
        bitsSize += quint32(encoded.size());
    }
    return file.seek(0) && writeOrFail(file, headers(width, height, 8, 1, bitsSize, 256));
}

bool writePicture(const QString& path, int width, int height, const char* format, int quality, Texture texture)
{
    const auto encode = [&] {
        QImage picture(width, height, QImage::Format_RGB32);
        if (picture.isNull())
            return false;
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = 0xFF000000u | write24Pixel(picture.size(), QPoint(x, y), texture);
        }
        QImageWriter writer(path, format);
        writer.setQuality(quality);
        return writer.write(picture);
    };
    const pid_t child = startCall(encode);
    return waitForChild(child, nowMs()).ok;
}

std::optional<quint32> decodedPixel(const QString& path, QPoint p)
{
    QImageReader reader(path);
    reader.setClipRect(QRect(p, QSize(1, 1)));
    const QImage pixel = reader.read().convertToFormat(QImage::Format_RGB32);
    if (pixel.size() != QSize(1, 1))
        return std::nullopt;
    return pixel.pixel(0, 0) & 0xFFFFFFu;
}

quint32 write24Pixel(QSize size, QPoint p, Texture texture)
{
    const int row = size.height() - 1 - p.y();  // the file's rows run bottom-up
    const quint32 blue = quint32(p.x() * 255 / size.width()) & 0xFF;
    const quint32 green = quint32(row * 255 / size.height()) & 0xFF;
    const quint32 red = quint32(p.x() ^ row) & 0xFF;
    const quint32 smooth = red << 16 | green << 8 | blue;
    return texture == Texture::Grain ? withGrain(smooth, p) : smooth;
}

bool nearColour(quint32 a, quint32 b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

}  // namespace bench
