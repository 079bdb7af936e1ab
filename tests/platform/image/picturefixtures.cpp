// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefixtures.h"

#include <QtEndian>

#include <zlib.h>

namespace {

QByteArray littleEndian16(quint16 value)
{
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

QByteArray pngChunk(const char* type, const QByteArray& data, bool checksumRight)
{
    const QByteArray typed = QByteArray(type) + data;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(checksumRight ? crc : ~crc);
}

}  // namespace

QByteArray hugeGif(quint16 width, quint16 height)
{
    const QByteArray size = littleEndian16(width) + littleEndian16(height);
    QByteArray gif = "GIF89a" + size + QByteArray("\x80\0\0", 3) + QByteArray("\0\0\0\xFF\xFF\xFF", 6);
    gif += ',' + littleEndian16(0) + littleEndian16(0) + size + '\0';
    // LZW data of a clear code and a pixel or two, then the trailer.
    return gif + QByteArray("\x02\x02\x4C\x01\0;", 6);
}

QByteArray pngWithFlaw(const QByteArray& png, PngFlaw flaw)
{
    constexpr qsizetype afterHeader = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR's length, type, data and CRC
    const QByteArray chunk = flaw == PngFlaw::TextChecksum ? pngChunk("tEXt", QByteArray("Comment\0Kelvo", 13), false)
                                                           : pngChunk("gAMA", QByteArray(2, '\0'), true);
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}
