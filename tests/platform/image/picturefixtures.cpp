// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefixtures.h"

#include <QtEndian>

#include <zlib.h>

namespace {

QByteArray littleEndian16(quint16 value)
{
    // The buffer has its full size before the write, since qToLittleEndian fills raw memory and
    // cannot grow it; 300 gives 2C 01 on any host.
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts `data` alone, while the CRC covers type and data. A wrong checksum is the
// right one with every bit flipped, so it can never match by chance.
QByteArray pngChunk(const char* type, const QByteArray& data, bool checksumRight)
{
    const QByteArray typed = QByteArray(type) + data;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(checksumRight ? crc : ~crc);
}

// Where the chunks after a PNG's header start: its signature, then IHDR's
// length, type, data and CRC.
constexpr qsizetype kPngAfterHeader = 8 + 4 + 4 + 13 + 4;

}  // namespace

QByteArray hugeGif(quint16 width, quint16 height)
{
    // Used twice, for the screen and for the frame, so the frame at (0, 0) fills the screen
    // exactly.
    const QByteArray size = littleEndian16(width) + littleEndian16(height);
    QByteArray gif = "GIF89a" + size + QByteArray("\x80\0\0", 3) + QByteArray("\0\0\0\xFF\xFF\xFF", 6);
    gif += ',' + littleEndian16(0) + littleEndian16(0) + size + '\0';
    // LZW data of a clear code and a pixel or two, then the trailer.
    return gif + QByteArray("\x02\x02\x4C\x01\0;", 6);
}

QByteArray pngWithFlaw(const QByteArray& png, PngFlaw flaw)
{
    // The explicit 13 keeps the text past its embedded zero: 7 + 1 + 5 bytes. The gamma chunk has
    // a correct checksum, so its length, 2 instead of 4, is its only flaw.
    const QByteArray chunk = flaw == PngFlaw::TextChecksum ? pngChunk("tEXt", QByteArray("Comment\0Kelvo", 13), false)
                                                           : pngChunk("gAMA", QByteArray(2, '\0'), true);
    return png.left(kPngAfterHeader) + chunk + png.mid(kPngAfterHeader);
}

QByteArray pngWithChunk(const QByteArray& png, const char* type, const QByteArray& data)
{
    return png.left(kPngAfterHeader) + pngChunk(type, data, true) + png.mid(kPngAfterHeader);
}

QByteArray claimedPng(quint32 width, quint32 height, int colourType, bool interlaced)
{
    const QByteArray header = bigEndian32(width) + bigEndian32(height) + char(8) + char(colourType) +
                              QByteArray(2, '\0') + char(interlaced ? 1 : 0);
    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n") + pngChunk("IHDR", header, true);
    if (colourType == 3)
        png += pngChunk("PLTE", QByteArray(3 * 4, '\x40'), true);
    // 65536 zeros whatever size is claimed, each row's leading zero meaning no filter. At colour
    // type 6, 100 pixels wide and not interlaced, a row takes 401 bytes, so 163 whole rows exist.
    const QByteArray zlib = qCompress(QByteArray(64 * 1024, '\0')).mid(4);  // without Qt's length prefix
    return png + pngChunk("IDAT", zlib, true) + pngChunk("IEND", {}, true);
}
