// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of a bitmap file as its headers describe it, every size and
// offset already checked against the file.

#include <QByteArrayView>
#include <QRgb>
#include <QString>
#include <QtGlobal>

#include <array>

class DibFile;

struct DibHeader {
    quint32 headerSize = 0;   // 12, 40, 52, 56, 108 or 124
    qint32 width = 0;         // pixels
    qint32 height = 0;        // pixels, positive (see topDown)
    quint16 bitCount = 0;     // 1, 4, 8, 16, 24 or 32
    quint32 compression = 0;  // BI_RGB 0, BI_RLE8 1, BI_RLE4 2, BI_BITFIELDS 3
    bool topDown = false;     // rows stored top row first
    quint32 paletteSize = 0;  // entries in the colour table
    qint64 bitsOffset = 0;    // where the pixel data starts in the file
    qint64 bitsSize = 0;      // bytes of pixel data present in the file
};

enum DibCompression : quint32 { DibRgb = 0, DibRle8 = 1, DibRle4 = 2, DibBitfields = 3 };

struct DibFormat {
    DibHeader header;
    qint64 stride = 0;                // bytes per stored row, uncompressed data only
    std::array<quint32, 3> masks{};   // red, green, blue, for 16 and 32 bits
    std::array<QRgb, 256> palette{};  // opaque; black where the colour table ends

    [[nodiscard]] bool isRle() const { return header.compression == DibRle8 || header.compression == DibRle4; }
};

// Whether the first bytes of a file say it is a bitmap: the file header's BM,
// or what a packed bitmap's header looks like.
[[nodiscard]] bool looksLikeDib(QByteArrayView head);

// Reads and checks the headers and the colour table; says why on failure.
[[nodiscard]] bool readDibFormat(const DibFile& file, DibFormat* format, QString* error);
