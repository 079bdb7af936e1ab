// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiffseeds.h"

#include <QDir>
#include <QFile>

#include <tiffio.h>

#include <vector>

namespace {

// Writes small TIFFs with libtiff, one for each row of a layout table, and then a copy of one that
// claims a far larger size. For each row the tags are set first, then libtiff works out from them
// how many strips or tiles there are and how large, and each is filled with a byte pattern. The
// oversized copy is made by editing the bytes of a finished file, so it has to come after the
// table's files are written and closed.
struct TiffLayout {
    const char* name;
    quint32 width;
    quint32 height;
    int samples;    // 3 or 4 (with alpha)
    int bits;       // 8 or 16
    quint32 block;  // rows per strip, or a tile's side when tiled
    bool tiled;
    int compression;  // COMPRESSION_*
};

void writeBlock(TIFF* tiff, const TiffLayout& layout, quint32 index, tmsize_t bytes)
{
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    // The pattern depends on the block as well, so swapped strips or tiles would show: block 0
    // starts 0, 7, 14 and block 1 starts 13, 20, 27.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 7 + index * 13) & 0xFF);
    if (layout.tiled)
        (void)TIFFWriteEncodedTile(tiff, index, data.data(), bytes);
    else
        (void)TIFFWriteEncodedStrip(tiff, index, data.data(), bytes);
}

void writeTiff(const QDir& dir, const TiffLayout& layout)
{
    const QString path = dir.filePath(QString::fromLatin1(layout.name));
    TIFF* tiff = TIFFOpen(qPrintable(path), "w");
    if (!tiff)
        qFatal("cannot write %s", qPrintable(path));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    if (layout.samples == 4) {
        // RGB accounts for three samples, so the fourth has to be declared; this kind means
        // colours already multiplied by alpha.
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.tiled) {
        // TIFF wants tile sides in multiples of 16, which `block` must respect in a tiled layout.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.block);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.block);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.block);
    }
    // Both figures come from the tags above, so those must be set by now. Partial blocks count: 21
    // rows in strips of 4 make 6 strips, and 40 x 36 in tiles of 16 makes 3 x 3 = 9.
    const quint32 blocks = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const tmsize_t bytes = layout.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    for (quint32 i = 0; i < blocks; ++i)
        writeBlock(tiff, layout, i, bytes);
    // Closing writes the directory; until then the file is incomplete.
    TIFFClose(tiff);
}

// The little-endian TIFF `from` as `to`, its first directory claiming
// `width` x `height` over the same strips.
void claimSize(const QString& from, const QString& to, quint32 width, quint32 height)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot make %s", qPrintable(to));
    QByteArray bytes = in.readAll();
    // Reads from the highest byte down, so the lowest comes first in the file: 2C 01 gives 300.
    const auto read = [&](qsizetype at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | uchar(bytes[at + i]);
        return value;
    };
    // Bytes 4 to 7 of the header say where the first directory starts.
    const qsizetype directory = read(4, 4);
    for (quint32 i = 0, n = read(directory, 2); i < n; ++i) {
        // After a two-byte count come entries of 12 bytes: tag at 0, type at 2, count at 4, value
        // at 8. Entry 1 is thus at directory + 14.
        const qsizetype entry = directory + 2 + 12 * qsizetype(i);
        const quint32 tag = read(entry, 2);
        if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH)
            continue;
        const quint32 value = tag == TIFFTAG_IMAGEWIDTH ? width : height;
        // A small size may be stored as a 16-bit value. Making the type LONG lets all four value
        // bytes count: 60000 is written as 60 EA 00 00.
        bytes[entry + 2] = char(TIFF_LONG);
        bytes[entry + 3] = 0;
        for (int b = 0; b < 4; ++b)
            bytes[entry + 8 + b] = char(value >> (8 * b));
    }
    // Bytes were only replaced in place, so the strip offsets still hold.
    out.write(bytes);
}

}  // namespace

void writeTiffSeeds(const QString& directory)
{
    const QDir dir(directory);
    const TiffLayout layouts[] = {
        {"strips.tif", 37, 21, 3, 8, 4, false, COMPRESSION_NONE},
        {"stripsalpha.tif", 37, 21, 4, 8, 5, false, COMPRESSION_LZW},
        {"deep.tif", 19, 11, 3, 16, 3, false, COMPRESSION_ADOBE_DEFLATE},
        {"tiles.tif", 40, 36, 4, 8, 16, true, COMPRESSION_NONE},
        {"tilesdeflate.tif", 33, 17, 3, 8, 16, true, COMPRESSION_ADOBE_DEFLATE},
        {"packbits.tif", 23, 9, 3, 8, 9, false, COMPRESSION_PACKBITS},
    };
    for (const TiffLayout& layout : layouts)
        writeTiff(dir, layout);
    // 60000 x 60000 is 3,600,000,000 pixels, too many for a signed 32-bit count, over the few
    // strips of a 37 x 21 picture.
    claimSize(dir.filePath(QStringLiteral("strips.tif")), dir.filePath(QStringLiteral("huge.tif")), 60000, 60000);
}
