#pragma once
// Streams the rows of a bitmap, in the order the file stores them, to a sink
// that builds the picture it wants from them. Only the rows and columns of the
// requested window are delivered.

#include "platform/dibformat.h"

#include <QRect>

class DibFile;

// One row of the window's columns: stored bytes still to convert, or ARGB.
struct DibRow {
    const uchar* stored = nullptr;  // first window column at pixel `phase` of stored[0]
    int phase = 0;
    const quint32* argb = nullptr;  // premultiplied, set for RLE rows
};

class DibRowSink {
public:
    virtual ~DibRowSink() = default;
    // `y` counts picture rows from the top, as in the window.
    virtual void row(int y, const DibRow& row) = 0;
    // A row the RLE data leaves wholly transparent.
    virtual void emptyRow(int y) { Q_UNUSED(y); }
    // No more rows will come; those not delivered are transparent.
    virtual void finish() {}
};

// Rows arrive top row first when this holds, bottom row first otherwise.
[[nodiscard]] inline bool dibRowsTopFirst(const DibFormat& format)
{
    return format.header.topDown;
}

// Delivers the rows of `window` (within the picture) to `sink`; says why on failure.
[[nodiscard]] bool readDibRows(const DibFile& file, const DibFormat& format, const QRect& window, DibRowSink& sink,
                               QString* error);
