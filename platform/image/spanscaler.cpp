// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/spanscaler.h"

#include "platform/dib/dibwork.h"
#include "platform/image/imagesource.h"

namespace {

QRect windowOf(const DibScaler::Axis& columns, const DibScaler::Axis& rows)
{
    // The taps run in order along each axis, so the first and last bound everything between them.
    // Both corners are inclusive, as a tap's `to` is.
    return QRect(QPoint(columns.taps.front().from, rows.taps.front().from),
                 QPoint(columns.taps.back().to, rows.taps.back().to));
}

}  // namespace

// Relies on the members' declaration order: the axes come first, then the window built from them,
// then the shares indexed from its corner.
SpanScaler::SpanScaler(QSize source, QSize scaled, QRect part)
    : part_(part), columns_(DibScaler::axis(source.width(), scaled.width(), part.left(), part.width())),
      rows_(DibScaler::axis(source.height(), scaled.height(), part.top(), part.height())),
      window_(windowOf(columns_, rows_)), columnShares_(sharesOf(columns_, window_.left(), window_.width())),
      rowShares_(sharesOf(rows_, window_.top(), window_.height()))
{
}

// Turns the taps (source pixels per target pixel) round: target pixels per
// source pixel.
SpanScaler::Shares SpanScaler::sharesOf(const DibScaler::Axis& axis, qint32 origin, qint32 count)
{
    Shares shares(static_cast<size_t>(count));
    for (size_t t = 0; t < axis.taps.size(); ++t) {
        const DibScaler::Tap& tap = axis.taps[t];
        // Neighbouring taps may share a source pixel: with taps 0 to 1 and 1 to 2, pixel 1 gets
        // two shares, one for each target. Targets count from the part's edge, not the scaled
        // picture's.
        for (qint64 s = tap.from; s <= tap.to; ++s)
            shares[size_t(s - origin)].push_back({qint32(t), tap.weight(s)});
    }
    return shares;
}

// Must succeed before add(), which indexes the per-row vectors sized here.
bool SpanScaler::allocate()
{
    image_ = QImage(part_.size(), ImageSource::imageFormat);
    if (image_.isNull())
        return false;
    image_.fill(Qt::transparent);
    sums_.resize(size_t(part_.height()));
    missing_.resize(size_t(part_.height()));
    for (size_t row = 0; row < missing_.size(); ++row) {
        const DibScaler::Tap& tap = rows_.taps[row];
        // Counts pixels, not rows: a tap over 3 source rows in a window 10 wide waits for 30. Each
        // pixel must therefore be added just once, since a repeat would complete the row early.
        missing_[row] = qint64(tap.to - tap.from + 1) * window_.width();
    }
    return true;
}

void SpanScaler::add(int x, int y, int count, const quint32* argb)
{
    // Both totals must be 1; an axis that still averages needs the sums.
    if (columns_.total == 1 && rows_.total == 1)
        return repeat(x, y, count, argb);
    const size_t width = size_t(part_.width());
    for (const Share& row : rowShares_[size_t(y - window_.top())]) {
        std::vector<quint64>& line = sums_[size_t(row.target)];
        if (line.empty())
            line.assign(width * 4, 0);
        for (int i = 0; i < count; ++i) {
            const quint32 p = argb[i];
            const quint64 channels[4] = {p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF, p >> 24};
            for (const Share& column : columnShares_[size_t(x + i - window_.left())]) {
                // Widened first, so that the product of two 32-bit weights is not cut to 32 bits.
                const quint64 weight = quint64(row.weight) * column.weight;
                quint64* sum = line.data() + size_t(column.target) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += channels[c] * weight;
            }
        }
        missing_[size_t(row.target)] -= count;
        if (missing_[size_t(row.target)] == 0)
            store(size_t(row.target));
    }
    addDibWork(quint64(count));
}

// Enlarged on both axes, each target pixel is one source pixel: written at
// once, no sums kept.
void SpanScaler::repeat(int x, int y, int count, const quint32* argb)
{
    for (const Share& row : rowShares_[size_t(y - window_.top())]) {
        auto* out = reinterpret_cast<quint32*>(image_.scanLine(row.target));
        for (int i = 0; i < count; ++i) {
            for (const Share& column : columnShares_[size_t(x + i - window_.left())])
                out[column.target] = argb[i];
        }
        // Counted per target row written, whereas add() counts a summed piece once.
        addDibWork(quint64(count));
    }
}

// Rounded as the bitmap scaler rounds its sums.
void SpanScaler::store(size_t row)
{
    const quint64 total = columns_.total * rows_.total;
    // Adding half the total rounds to nearest: with a total of 4, a sum of 10 gives 3 and 9 gives
    // 2.
    const auto channel = [&](quint64 sum) { return quint32((sum + total / 2) / total); };
    const quint64* sum = sums_[row].data();
    auto* out = reinterpret_cast<quint32*>(image_.scanLine(int(row)));
    for (int x = 0; x < image_.width(); ++x, sum += 4)
        out[x] = channel(sum[3]) << 24 | channel(sum[2]) << 16 | channel(sum[1]) << 8 | channel(sum[0]);
    // Swapping frees the memory, which clear() would keep, and the empty vector tells result()
    // that the row is done.
    std::vector<quint64>().swap(sums_[row]);
    addDibWork(quint64(image_.width()));
}

// Rows some of whose pixels never came show what did.
QImage SpanScaler::result()
{
    // Sums left here are divided by the full total, so absent pixels weigh in as transparent.
    // After repeat() there are none to store.
    for (size_t row = 0; row < sums_.size(); ++row) {
        if (!sums_[row].empty())
            store(row);
    }
    return image_;
}
