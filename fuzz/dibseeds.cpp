// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dibseeds.h"

#include "tests/platform/dib/dibfixtures.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

void writeSeed(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

DibFixture picture(int width, int height, int bitCount)
{
    DibFixture f;
    f.width = width;
    f.height = height;
    f.bitCount = quint16(bitCount);
    if (bitCount <= 8)
        f.palette = dibPalette(1 << bitCount);
    QList<QList<quint32>> rows;
    for (int y = 0; y < std::abs(height); ++y) {
        rows.append(QList<quint32>());
        for (int x = 0; x < width; ++x)
            rows.back().append(quint32(x * 7 + y * 13) & (bitCount >= 24 ? 0xFFFFFF : (1u << bitCount) - 1));
    }
    f.bits = dibRows(rows, bitCount, height > 0);
    return f;
}

}  // namespace

void writeDibSeeds(const QString& directory)
{
    const QDir dir(directory);
    for (const int bits : {1, 4, 8, 16, 24, 32})
        writeSeed(dir, QStringLiteral("plain-%1.bmp").arg(bits), picture(9, 5, bits).bytes());
    DibFixture topDown = picture(6, -4, 24);
    writeSeed(dir, QStringLiteral("top-down.bmp"), topDown.bytes());
    DibFixture core = picture(5, 3, 8);
    core.headerSize = 12;
    writeSeed(dir, QStringLiteral("core-header.bmp"), core.bytes());
    DibFixture packed = picture(4, 4, 4);
    packed.fileHeader = false;
    writeSeed(dir, QStringLiteral("packed.dib"), packed.bytes());
    DibFixture masks = picture(7, 3, 16);
    masks.compression = 3;
    masks.masks = {0xF800, 0x07E0, 0x001F};
    writeSeed(dir, QStringLiteral("bitfields-565.bmp"), masks.bytes());
    DibFixture v5 = picture(3, 3, 32);
    v5.headerSize = 124;
    v5.compression = 3;
    v5.masks = {0xFF0000, 0xFF00, 0xFF};
    writeSeed(dir, QStringLiteral("v5-header.bmp"), v5.bytes());
    // RLE: runs, absolute runs with padding, deltas, end of line and of bitmap.
    const QByteArray codes = dibBytes({3, 1, 0, 3, 4, 5, 6, 0, 0, 2, 2, 1, 2, 7, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1});
    writeSeed(dir, QStringLiteral("rle8.rle"), dibRleFixture(1, 8, 6, codes).bytes());
    writeSeed(dir, QStringLiteral("rle4.rle"), dibRleFixture(2, 8, 6, codes).bytes());
    // Few bytes claiming huge pictures: 16.7 million pixels wide, 2^30 rows.
    writeSeed(dir, QStringLiteral("rle4-wide.rle"),
              dibRleFixture(2, (1 << 24) - 1, 64, dibBytes({255, 0x12, 0, 0}).repeated(64) + dibBytes({0, 1})).bytes());
    writeSeed(dir, QStringLiteral("rle8-tall.rle"),
              dibRleFixture(1, 16, 1 << 30, dibBytes({8, 5, 0, 2, 0, 255}).repeated(64) + dibBytes({0, 1})).bytes());
    writeSeed(dir, QStringLiteral("truncated.bmp"), picture(9, 5, 24).bytes().chopped(7));
}
