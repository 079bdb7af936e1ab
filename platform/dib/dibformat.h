// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of a bitmap file as its headers describe it, every size and
// offset already checked against the file.

#include "platform/dib/dibreader.h"

#include <QByteArrayView>
#include <QRgb>

#include <array>

class DibFile;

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
