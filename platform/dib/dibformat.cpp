// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibformat.h"

#include "platform/dib/dibfile.h"
#include "platform/errnotext.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kMaskBytes = 12;

quint16 u16(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 u32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool knownHeaderSize(quint32 size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool fail(QString* error, const QString& why)
{
    *error = why;
    return false;
}

// A packed bitmap has no signature: a known header size and one plane is as
// close as the content gets to saying so.
bool looksPacked(const uchar* p, qint64 length)
{
    if (length < 16 || !knownHeaderSize(u32(p)))
        return false;
    return u16(p + (u32(p) == 12 ? 8 : 12)) == 1;
}

QString foreignFileReason(const uchar* p, qint64 length)
{
    if (length >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return QStringLiteral("The file is a PNG picture, not a bitmap");
    if (length >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return QStringLiteral("The file is a JPEG picture, not a bitmap");
    return QStringLiteral("The file is not a bitmap");
}

bool checkBitCount(const DibHeader& h, QString* error)
{
    const quint16 bits = h.bitCount;
    const auto bitCountError = [&] {
        return fail(error, QStringLiteral("Unsupported bit count %1 for compression %2").arg(bits).arg(h.compression));
    };
    switch (h.compression) {
    case DibRgb:
        if (h.headerSize == 12 && bits != 1 && bits != 4 && bits != 8 && bits != 24)
            return bitCountError();
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return bitCountError();
        return true;
    case DibRle8:
        return bits == 8 || bitCountError();
    case DibRle4:
        return bits == 4 || bitCountError();
    case DibBitfields:
        return bits == 16 || bits == 32 || bitCountError();
    case 4:
        return fail(error, QStringLiteral("JPEG-compressed bitmaps are not supported"));
    case 5:
        return fail(error, QStringLiteral("PNG-compressed bitmaps are not supported"));
    default:
        return fail(error, QStringLiteral("Unknown compression %1").arg(h.compression));
    }
}

// Width, height and direction; the height is made positive here.
bool readDimensions(const uchar* info, DibHeader* h, QString* error)
{
    qint64 width = 0;
    qint64 height = 0;
    if (h->headerSize == 12) {
        width = u16(info + 4);
        height = u16(info + 6);
    } else {
        width = qint32(u32(info + 4));
        height = qint32(u32(info + 8));
    }
    if (width <= 0 || height == 0 || height == INT_MIN)
        return fail(error, QStringLiteral("Invalid picture size %1 x %2").arg(width).arg(height));
    h->topDown = height < 0;
    h->width = qint32(width);
    h->height = qint32(std::abs(height));
    if (h->topDown && h->compression != DibRgb && h->compression != DibBitfields)
        return fail(error, QStringLiteral("A top-down bitmap cannot be RLE-compressed"));
    return true;
}

bool contiguous(quint32 mask)
{
    if (mask == 0)
        return true;
    const quint32 bits = mask >> std::countr_zero(mask);
    return (bits & (bits + 1)) == 0;
}

bool readMasks(const uchar* masks, DibFormat* f, QString* error)
{
    const bool sixteen = f->header.bitCount == 16;
    if (f->header.compression != DibBitfields) {
        f->masks =
            sixteen ? std::array<quint32, 3>{0x7C00, 0x03E0, 0x001F} : std::array<quint32, 3>{0xFF0000, 0xFF00, 0xFF};
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        const quint32 mask = u32(masks + 4 * i);
        if (!contiguous(mask) || (sixteen && mask > 0xFFFF))
            return fail(error, QStringLiteral("Invalid colour mask 0x%1").arg(mask, 8, 16, QLatin1Char('0')));
        f->masks[size_t(i)] = mask;
    }
    if (f->masks == std::array<quint32, 3>{})
        return fail(error, QStringLiteral("The colour masks are all zero"));
    return true;
}

bool readPalette(const DibFile& file, qint64 start, qint64 entries, int entrySize, DibFormat* f, QString* error)
{
    f->palette.fill(qRgb(0, 0, 0));
    if (f->header.bitCount > 8)
        return true;
    const qint64 used = std::min<qint64>(entries, qint64(1) << f->header.bitCount);
    uchar bytes[256 * 4];
    if (!file.readExactly(bytes, used * entrySize, start))
        return fail(error, QStringLiteral("Cannot read the colour table"));
    for (qint64 i = 0; i < used; ++i) {
        const uchar* e = bytes + i * entrySize;
        f->palette[size_t(i)] = qRgb(e[2], e[1], e[0]);
    }
    return true;
}

// The leading bytes of the file, and where the info header starts in them:
// after the file header, or at once in a packed bitmap.
struct DibHead {
    uchar bytes[kFileHeaderSize + 124 + kMaskBytes] = {};
    qint64 got = 0;
    bool packed = false;
    qint64 start = 0;
    [[nodiscard]] const uchar* info() const { return bytes + start; }
};

// Where the colour table lies, and its entries (3 bytes each for a core header).
struct ColourTable {
    qint64 start = 0;
    qint64 entries = 0;
    int entrySize = 4;
};

bool readHead(const DibFile& file, DibHead* head, QString* error)
{
    if (file.size() == 0)
        return fail(error, QStringLiteral("The file is empty"));
    head->got = file.readAt(head->bytes, sizeof head->bytes, 0);
    if (head->got < 0)
        return fail(error, QStringLiteral("Cannot read the file: %1").arg(errnoText(errno)));
    head->packed = !(head->got >= 2 && head->bytes[0] == 'B' && head->bytes[1] == 'M');
    if (head->packed && !looksPacked(head->bytes, head->got))
        return fail(error, foreignFileReason(head->bytes, head->got));
    head->start = head->packed ? 0 : kFileHeaderSize;
    if (head->got < head->start + 4)
        return fail(error, QStringLiteral("The file header is truncated"));
    return true;
}

// Header size, bit count, compression and dimensions, each checked.
bool readInfoHeader(const DibHead& head, DibHeader* h, QString* error)
{
    *h = {};
    const uchar* info = head.info();
    h->headerSize = u32(info);
    if (!knownHeaderSize(h->headerSize))
        return fail(error, QStringLiteral("Unsupported bitmap header of %1 bytes").arg(h->headerSize));
    if (head.got < head.start + h->headerSize)
        return fail(error, QStringLiteral("The bitmap header is truncated"));
    const bool core = h->headerSize == 12;
    h->bitCount = u16(info + (core ? 10 : 14));
    h->compression = core ? DibRgb : u32(info + 16);
    return checkBitCount(*h, error) && readDimensions(info, h, error);
}

// The masks of a 40-byte header follow it; larger headers hold them. The
// colour table starts after both.
bool readColourMasks(const DibHead& head, DibFormat* f, ColourTable* table, QString* error)
{
    const DibHeader& h = f->header;
    table->start = head.start + h.headerSize;
    if (h.compression == DibBitfields && h.headerSize == 40)
        table->start += kMaskBytes;
    if (head.got < table->start)
        return fail(error, QStringLiteral("The colour masks are truncated"));
    return h.bitCount < 16 || readMasks(head.info() + 40, f, error);
}

// The colour table's entries as the header declares them: all that the bit
// count allows when it says none (a core header never says).
qint64 declaredEntries(const uchar* info, const DibHeader& h)
{
    const bool core = h.headerSize == 12;
    const quint32 colorsUsed = core ? 0 : u32(info + 32);
    if (h.bitCount <= 8 && (core || colorsUsed == 0))
        return qint64(1) << h.bitCount;
    return colorsUsed;
}

// Where the pixel data lies: after the table in a packed bitmap, where the
// file header says otherwise, and how much of the file it has.
bool locatePixelData(const DibHead& head, qint64 fileSize, ColourTable* table, DibHeader* h, QString* error)
{
    table->entrySize = h->headerSize == 12 ? 3 : 4;
    table->entries = declaredEntries(head.info(), *h);
    const qint64 tableEnd = table->start + table->entries * table->entrySize;
    if (tableEnd > fileSize)
        return fail(error,
                    QStringLiteral("The colour table (%1 entries) runs past the end of the file").arg(table->entries));
    h->bitsOffset = head.packed ? tableEnd : qint64(u32(head.bytes + 10));
    if (h->bitsOffset < table->start)
        return fail(error, QStringLiteral("The pixel data offset %1 points into the headers").arg(h->bitsOffset));
    // Some writers leave out the unused end of the table; the offset says so.
    table->entries = std::min(table->entries, (h->bitsOffset - table->start) / table->entrySize);
    if (h->bitsOffset >= fileSize)
        return fail(error, QStringLiteral("The pixel data offset %1 lies past the end of the file (%2 bytes)")
                               .arg(h->bitsOffset)
                               .arg(fileSize));
    h->paletteSize = quint32(table->entries);
    h->bitsSize = fileSize - h->bitsOffset;
    return true;
}

// Uncompressed rows have a fixed stride, and the data must hold every row.
bool checkPixelRows(DibFormat* f, QString* error)
{
    if (f->isRle())
        return true;
    DibHeader& h = f->header;
    f->stride = (qint64(h.width) * h.bitCount + 31) / 32 * 4;
    if (h.height > h.bitsSize / f->stride)
        return fail(error, QStringLiteral("The pixel data is truncated: %1 rows of %2 bytes, but %3 bytes in the file")
                               .arg(h.height)
                               .arg(f->stride)
                               .arg(h.bitsSize));
    h.bitsSize = f->stride * h.height;
    return true;
}

}  // namespace

bool looksLikeDib(QByteArrayView head)
{
    const auto* p = reinterpret_cast<const uchar*>(head.data());
    return (head.size() >= 2 && p[0] == 'B' && p[1] == 'M') || looksPacked(p, head.size());
}

bool readDibFormat(const DibFile& file, DibFormat* f, QString* error)
{
    DibHead head;
    ColourTable table;
    if (!readHead(file, &head, error) || !readInfoHeader(head, &f->header, error) ||
        !readColourMasks(head, f, &table, error))
        return false;
    return locatePixelData(head, file.size(), &table, &f->header, error) && checkPixelRows(f, error) &&
           readPalette(file, table.start, table.entries, table.entrySize, f, error);
}
