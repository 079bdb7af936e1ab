// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds bitmap files in memory for the reader's tests. Every header field can
// be set, so a broken file is as easy to make as a good one.

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <initializer_list>
#include <optional>

struct DibFixture {
    qint32 width = 1;
    qint32 height = 1;  // as written: negative for a top-down file
    quint16 bitCount = 24;
    quint32 compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bitfields
    quint32 headerSize = 40;  // 12 is the OS/2 core header
    bool fileHeader = true;   // false: a packed bitmap, starting with the header
    quint16 planes = 1;
    QList<QRgb> palette;                // written in full
    std::optional<quint32> colorsUsed;  // default: the palette's size
    QList<quint32> masks;               // red, green, blue: after a 40-byte header, else inside it
    QByteArray bits;                    // stored rows or RLE data, as they go in the file
    std::optional<quint32> bitsOffset;  // default: right after the colour table

    [[nodiscard]] QByteArray bytes() const;
};

// Packs pixel values, given top row first, into padded rows in the file's
// order: colour indices below 8 bits, little-endian pixel words above.
[[nodiscard]] QByteArray dibRows(const QList<QList<quint32>>& rows, int bitCount, bool bottomUp = true);

// Bytes from small numbers, for RLE data written out by hand.
[[nodiscard]] QByteArray dibBytes(std::initializer_list<int> values);

// A palette of distinct colours.
[[nodiscard]] QList<QRgb> dibPalette(int entries);

// An RLE8 (compression 1) or RLE4 (2) bitmap that claims `width` x `height`
// pixels, with `bits` as its data and a palette of 16 colours.
[[nodiscard]] DibFixture dibRleFixture(int compression, qint32 width, qint32 height, const QByteArray& bits);
