// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Streams the rows of a bitmap, in the order the file stores them, to a sink
// that builds the picture it wants from them. Only the rows and columns of the
// requested window are delivered.

#include "platform/dib/dibformat.h"

#include <QRect>

#include <vector>

class DibFile;

// One row of the window's columns: stored bytes still to convert, or ARGB.
struct DibRow {
    const uchar* stored = nullptr;  // first window column at pixel `phase` of stored[0]
    int phase = 0;
    // Premultiplied, set for RLE rows: window columns [from, to) are
    // argb[from] to argb[to - 1]; the columns outside are transparent, and
    // argb is not read there.
    const quint32* argb = nullptr;
    int from = 0;
    int to = 0;
};

class DibRowSink {
public:
    virtual ~DibRowSink() = default;
    // `y` counts picture rows from the top, as in the window.
    virtual void row(int y, const DibRow& row) = 0;
    // Row `y`, and maybe rows before it that got no call, are wholly
    // transparent: RLE data skips rows in runs that cost nothing to pass.
    virtual void emptyRow(int y) { Q_UNUSED(y); }
    // No more rows will come; those not delivered are transparent.
    virtual void finish() {}
};

// Rows arrive top row first when this holds, bottom row first otherwise.
[[nodiscard]] inline bool dibRowsTopFirst(const DibFormat& format)
{
    return format.header.topDown;
}

// Places where RLE decoding may resume, learnt by earlier decodes of the same
// file: a decode of rows further up the picture starts at the last place
// below them rather than at the start of the data, so drawing a picture in
// bands runs through the data about once, not once a band.
class DibRleIndex {
public:
    struct Mark {
        qint64 offset = 0;  // of the next code in the file
        qint64 row = 0;     // stored row, counted from the bottom
        qint64 x = 0;
    };
    // The last mark at or before stored row `row`; `start` when there is none.
    [[nodiscard]] Mark before(qint64 row, const Mark& start) const;
    // Keeps `mark` when it lies well past the last mark kept.
    void note(const Mark& mark);

private:
    std::vector<Mark> marks_;
};

// Delivers the rows of `window` (within the picture) to `sink`; says why on
// failure. `index`, when given, is used and extended for RLE data.
[[nodiscard]] bool readDibRows(const DibFile& file, const DibFormat& format, const QRect& window, DibRowSink& sink,
                               QString* error, DibRleIndex* index = nullptr);
