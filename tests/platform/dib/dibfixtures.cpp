// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibfixtures.h"

#include <algorithm>

namespace {

// Serialises a DibFixture into bitmap bytes, little-endian and without checking that its fields
// agree. DibFixture::bytes() joins the optional 14-byte file header, the info header with its
// masks, the colour table and the pixel data, in that order. dibRows() or dibBytes() supply the
// pixel data beforehand, as stored rows or RLE codes.
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

QByteArray infoHeader(const DibFixture& f)
{
    QByteArray h;
    put32(h, f.headerSize);
    // The core header has 16-bit sizes and ends after the bit count, so compression, masks and
    // colour count are not written.
    if (f.headerSize == 12) {
        put16(h, quint16(f.width));
        put16(h, quint16(f.height));
        put16(h, f.planes);
        put16(h, f.bitCount);
        return h;
    }
    put32(h, quint32(f.width));
    put32(h, quint32(f.height));
    put16(h, f.planes);
    put16(h, f.bitCount);
    put32(h, f.compression);
    put32(h, quint32(f.bits.size()));
    put32(h, 2835);
    put32(h, 2835);
    // An explicit 0 is written as 0; only an unset value falls back to the palette's size.
    put32(h, f.colorsUsed.value_or(quint32(f.palette.size())));
    put32(h, 0);
    const bool masksInside = f.headerSize >= 52;
    for (int i = 0; masksInside && i < f.masks.size(); ++i)
        put32(h, f.masks[i]);
    // Pads the larger headers with zeros: 52 bytes written become 108 for a V4 header. The minimum
    // of 40 keeps a smaller declared size from cutting off fields already written.
    h.resize(qsizetype(std::max<quint32>(f.headerSize, 40)), '\0');
    if (!masksInside) {
        for (quint32 mask : f.masks)
            put32(h, mask);
    }
    return h;
}

}  // namespace

QByteArray DibFixture::bytes() const
{
    QByteArray body = infoHeader(*this);
    for (QRgb c : palette) {
        body.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        // Table entries take four bytes, but three after a core header.
        if (headerSize != 12)
            body.append('\0');
    }
    if (!fileHeader)
        return body + bits;
    QByteArray file("BM");
    // A 4 x 4 picture at 24 bits gives 14 + 40 + 48 = 102.
    put32(file, quint32(14 + body.size() + bits.size()));
    put32(file, 0);
    put32(file, bitsOffset.value_or(quint32(14 + body.size())));
    return file + body + bits;
}

QByteArray dibRows(const QList<QList<quint32>>& rows, int bitCount, bool bottomUp)
{
    QByteArray out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<quint32>& row = rows[bottomUp ? rows.size() - 1 - r : r];
        QByteArray packed;
        if (bitCount < 8) {
            packed.resize((row.size() * bitCount + 7) / 8, '\0');
            for (qsizetype x = 0; x < row.size(); ++x) {
                const qsizetype bit = x * bitCount;
                // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 shifts by 4 and
                // pixel 1 by 0. Values must fit the bit count, or they spill into their
                // neighbours.
                packed[bit / 8] = char(packed[bit / 8] | row[x] << (8 - bitCount - bit % 8));
            }
        } else {
            for (quint32 v : row) {
                for (int b = 0; b < bitCount / 8; ++b)
                    packed.append(char(v >> (8 * b)));
            }
        }
        // Rows end on a multiple of four bytes: 9 bytes become 12.
        packed.resize((packed.size() + 3) / 4 * 4, '\0');
        out += packed;
    }
    return out;
}

QByteArray dibBytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QList<QRgb> dibPalette(int entries)
{
    QList<QRgb> palette;
    // Red equals the index, which keeps up to 256 entries distinct; entry 1 is (1, 254, 48).
    for (int i = 0; i < entries; ++i)
        palette.append(qRgb(i, 255 - i, (i * 37 + 11) & 0xFF));
    return palette;
}

DibFixture dibRleFixture(int compression, qint32 width, qint32 height, const QByteArray& bits)
{
    DibFixture f;
    f.width = width;
    f.height = height;
    f.bitCount = compression == 2 ? 4 : 8;
    f.compression = quint32(compression);
    f.palette = dibPalette(16);
    f.bits = bits;
    return f;
}
