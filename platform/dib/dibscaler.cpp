// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibscaler.h"

#include "platform/dib/dibpixels.h"
#include "platform/dib/dibwork.h"

#include <algorithm>

namespace {

using Tap = DibScaler::Tap;

// Stored blue, green, red bytes `Step` apart; alpha is opaque. Column sums fit
// 32 bits as long as a row has at most 2^24 pixels (255 * 2^24 < 2^32).
template <int Step> void sumStored(const uchar* src, const std::vector<Tap>& taps, quint32 opaque, quint32* out)
{
    for (const Tap& t : taps) {
        const uchar* p = src + qsizetype(t.from) * Step;
        quint32 b = p[0] * t.first;
        quint32 g = p[1] * t.first;
        quint32 r = p[2] * t.first;
        // A tap that takes a single source pixel is finished by its first weight; adding the last
        // weight too would count that pixel twice.
        if (t.to > t.from) {
            const uchar* last = src + qsizetype(t.to) * Step;
            quint32 sb = 0, sg = 0, sr = 0;
            // The inner pixels share one weight, so they are summed bare and multiplied once after
            // the loop.
            for (p += Step; p < last; p += Step) {
                sb += p[0];
                sg += p[1];
                sr += p[2];
            }
            b += sb * t.middle + last[0] * t.last;
            g += sg * t.middle + last[1] * t.last;
            r += sr * t.middle + last[2] * t.last;
        }
        // store() reads the four sums of a column in this order: blue, green, red, alpha.
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = opaque;
        out += 4;
    }
}

void sumArgb(const quint32* src, const std::vector<Tap>& taps, quint32* out)
{
    for (const Tap& t : taps) {
        quint32 p = src[t.from];
        quint32 b = (p & 0xFF) * t.first;
        quint32 g = (p >> 8 & 0xFF) * t.first;
        quint32 r = (p >> 16 & 0xFF) * t.first;
        quint32 a = (p >> 24) * t.first;
        if (t.to > t.from) {
            quint32 sb = 0, sg = 0, sr = 0, sa = 0;
            for (qint64 s = qint64(t.from) + 1; s < t.to; ++s) {
                p = src[s];
                sb += p & 0xFF;
                sg += p >> 8 & 0xFF;
                sr += p >> 16 & 0xFF;
                sa += p >> 24;
            }
            p = src[t.to];
            b += sb * t.middle + (p & 0xFF) * t.last;
            g += sg * t.middle + (p >> 8 & 0xFF) * t.last;
            r += sr * t.middle + (p >> 16 & 0xFF) * t.last;
            a += sa * t.middle + (p >> 24) * t.last;
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = a;
        out += 4;
    }
}

// The same for taps [first, last) over source pixels [from, to) alone, the
// rest being transparent: an RLE row's painted span.
void sumArgbSpan(const quint32* src, int from, int to, const Tap* first, const Tap* last, quint32* out)
{
    for (const Tap* t = first; t != last; ++t, out += 4) {
        quint32 b = 0, g = 0, r = 0, a = 0;
        // A tap's `to` is inclusive while the span's `to` is exclusive, hence to - 1. A tap that
        // misses the span runs no step and leaves four zeros.
        for (qint64 s = std::max<qint64>(t->from, from), end = std::min<qint64>(t->to, to - 1); s <= end; ++s) {
            const quint32 p = src[s];
            const quint32 w = t->weight(s);
            b += (p & 0xFF) * w;
            g += (p >> 8 & 0xFF) * w;
            r += (p >> 16 & 0xFF) * w;
            a += (p >> 24) * w;
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = a;
    }
}

}  // namespace

// Makes the taps of target pixels [first, first + count) along one axis. Shrinking 5 pixels to 2
// gives pixel 0 the source pixels 0 to 2 with weights 2, 2, 1, and pixel 1 the source pixels 2 to
// 4 with weights 1, 2, 2. The weights of each tap add up to 5, the total that store() divides by.
DibScaler::Axis DibScaler::axis(qint64 source, qint64 target, qint64 first, qint64 count)
{
    Axis a;
    a.taps.resize(size_t(count));
    if (target >= source) {
        // Each target pixel repeats the source pixel under its centre.
        for (qint64 i = 0; i < count; ++i) {
            // Doubling both sides keeps the half-pixel centre in integers: 2 pixels enlarged to 5
            // give source pixels 0, 0, 1, 1, 1.
            const auto s = qint32((2 * (first + i) + 1) * source / (2 * target));
            a.taps[size_t(i)] = {s, s, 1, 1, 1};
        }
        return a;
    }
    // In units of 1/target source pixels, target pixel d spans [d*source,
    // (d+1)*source) and source pixel s spans [s*target, (s+1)*target).
    a.total = quint64(source);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 start = (first + i) * source;
        const qint64 end = start + source;
        Tap& t = a.taps[size_t(i)];
        t.from = qint32(start / target);
        // `end` is exclusive, so end - 1 picks the last pixel really covered. With 4 pixels shrunk
        // to 2, end / target would give the last target pixel source pixel 4, one past the
        // picture.
        t.to = qint32((end - 1) / target);
        t.first = quint32(std::min((t.from + 1) * target, end) - start);
        t.middle = quint32(target);
        t.last = quint32(end - qint64(t.to) * target);
    }
    return a;
}

namespace {

// The source pixels that the taps take, first to last.
std::pair<qint32, qint32> sourceSpan(const DibScaler::Axis& axis)
{
    // Relies on the taps being in rising order and on there being at least one.
    return {axis.taps.front().from, axis.taps.back().to};
}

// The same taps counted from source pixel `origin`.
DibScaler::Axis shifted(DibScaler::Axis axis, qint32 origin)
{
    // Only positions move; the weights depend on overlaps, which stay the same. Columns need this
    // because a delivered row starts at the window's left edge, while row numbers still count from
    // the top of the picture.
    for (DibScaler::Tap& t : axis.taps) {
        t.from -= origin;
        t.to -= origin;
    }
    return axis;
}

// Both corners are inclusive, as this QRect constructor takes them.
QRect windowOf(const DibScaler::Axis& columns, const DibScaler::Axis& rows)
{
    const auto [left, right] = sourceSpan(columns);
    const auto [top, bottom] = sourceSpan(rows);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

DibScaler::DibScaler(QSize source, QImage& target, const DibPixelConverter& pixels, bool topFirst)
    : DibScaler(source, target.size(), target.rect(), target, pixels, topFirst)
{
}

// Only the part's taps are made: a part of a picture scaled to any size costs
// the part, not the scaled picture.
DibScaler::DibScaler(QSize source, QSize scaled, QRect part, QImage& target, const DibPixelConverter& pixels,
                     bool topFirst)
    : DibScaler(source, scaled, axis(source.width(), scaled.width(), part.left(), part.width()),
                axis(source.height(), scaled.height(), part.top(), part.height()), part, target, pixels, topFirst)
{
}

// columns_ is shifted by window_.left(), so window_ must be initialised before it, which the order
// of the member declarations decides.
DibScaler::DibScaler(QSize source, QSize scaled, const Axis& columns, const Axis& rows, QRect part, QImage& target,
                     const DibPixelConverter& pixels, bool topFirst)
    : pixels_(pixels), target_(target), window_(windowOf(columns, rows)), columns_(shifted(columns, window_.left())),
      rows_(rows), scaledHeight_(scaled.height()), firstRow_(part.top()), sourceWidth_(window_.width()),
      sourceHeight_(source.height()), topFirst_(topFirst), columnSums_(size_t(part.width()) * 4)
{
    addDibWork(quint64(part.width()) + quint64(part.height()));
}

// The columns are summed once per source row, however many target rows use the result.
void DibScaler::row(int y, const DibRow& row)
{
    const auto [low, high] = targetRows(y);
    if (low <= high) {
        sumColumns(row);
        const size_t from = size_t(summed_.first) * 4;
        const size_t to = size_t(summed_.second) * 4;
        for (qint64 d = low; d <= high; ++d) {
            const Tap& tap = rows_.taps[size_t(d)];
            const quint32 weight = tap.weight(y);
            // When the height is not reduced, a target row takes just one source row and can be
            // written at once, without 64-bit sums.
            if (tap.from == tap.to) {
                store(d, columnSums_.data(), weight);
                continue;
            }
            OpenRow& open = openRow(d);
            // Columns outside [from, to) have zero sums and would add nothing.
            for (size_t i = from; i < to; ++i)
                open.sums[i] += quint64(columnSums_[i]) * weight;
            addDibWork(to - from);
        }
    }
    // This comes after the adding, as `y` may be the last source row of an open target row.
    closeRows(y);
}

// Skipped rows add nothing to the sums, but target rows that end among them must still be closed.
void DibScaler::emptyRow(int y)
{
    closeRows(y);
}

// Both values lie past the last row in their direction, so every row still open is written, with
// undelivered source rows counted as transparent.
void DibScaler::finish()
{
    closeRows(topFirst_ ? sourceHeight_ : -1);
}

// Sums the row into columnSums_; the target columns it touches are summed_,
// and every other column's sums are zero.
void DibScaler::sumColumns(const DibRow& row)
{
    if (row.argb)
        return sumSpan(row);
    summed_ = {0, qint64(columns_.taps.size())};
    addDibWork(quint64(sourceWidth_) * 2);
    const int step = pixels_.plainBgrStep();
    // Opaque alpha is 255 times the weights' total, just what summing alpha 255 through a tap
    // would give.
    if (row.stored && step == 3)
        return sumStored<3>(row.stored, columns_.taps, quint32(255 * columns_.total), columnSums_.data());
    if (row.stored && step == 4)
        return sumStored<4>(row.stored, columns_.taps, quint32(255 * columns_.total), columnSums_.data());
    converted_.resize(size_t(sourceWidth_));
    pixels_.convert(row.stored, row.phase, int(converted_.size()), converted_.data());
    sumArgb(converted_.data(), columns_.taps, columnSums_.data());
}

void DibScaler::sumSpan(const DibRow& row)
{
    // Clears what the previous row left, so it must run before summed_ is replaced.
    std::fill(columnSums_.begin() + summed_.first * 4, columnSums_.begin() + summed_.second * 4, 0);
    const auto& taps = columns_.taps;
    // Taps rise in both `from` and `to`, so binary search finds those touching the span. With taps
    // 0 to 2 and 2 to 4, the span [3, 4) selects only the second.
    const auto first = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.to < row.from; });
    const auto last = std::partition_point(first, taps.end(), [&](const Tap& t) { return t.from < row.to; });
    summed_ = {first - taps.begin(), last - taps.begin()};
    sumArgbSpan(row.argb, row.from, row.to, taps.data() + summed_.first, taps.data() + summed_.second,
                columnSums_.data() + summed_.first * 4);
    addDibWork(quint64(row.to - row.from) + quint64(summed_.second - summed_.first));
}

// The target rows that source row `y` falls in: a short run near y*target/source.
std::pair<qint64, qint64> DibScaler::targetRows(qint64 y) const
{
    const auto& taps = rows_.taps;
    const auto count = qint64(taps.size());
    // The division only gives a starting guess, clamped to the part; the loops below correct it
    // against the taps. Shrinking 5 rows to 2, row 2 gives low 0 and high 1, as both target rows
    // share it. When no target row takes `y`, low ends up above high.
    qint64 low = std::clamp<qint64>(y * scaledHeight_ / sourceHeight_ - firstRow_, 0, count - 1);
    while (low > 0 && taps[size_t(low - 1)].to >= y)
        --low;
    while (low < count && taps[size_t(low)].to < y)
        ++low;
    qint64 high = low - 1;
    while (high + 1 < count && taps[size_t(high + 1)].from <= y)
        ++high;
    return {low, high};
}

// The reference holds only until the next call, since open_ may reallocate as it grows.
DibScaler::OpenRow& DibScaler::openRow(qint64 targetY)
{
    for (OpenRow& open : open_) {
        if (open.y == targetY)
            return open;
    }
    if (spare_.empty()) {
        open_.push_back({targetY, std::vector<quint64>(columnSums_.size())});
    } else {
        open_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        open_.back().y = targetY;
        // Reused buffers still hold an earlier row's sums, and row() only adds.
        std::fill(open_.back().sums.begin(), open_.back().sums.end(), 0);
    }
    return open_.back();
}

// With bottom rows first, a tap's `from` is the last of its rows to arrive.
bool DibScaler::complete(const OpenRow& open, qint64 y) const
{
    const Tap& tap = rows_.taps[size_t(open.y)];
    return topFirst_ ? y >= tap.to : y <= tap.from;
}

// Target rows whose last source row has gone by are final.
void DibScaler::closeRows(qint64 y)
{
    for (size_t i = 0; i < open_.size();) {
        if (!complete(open_[i], y)) {
            ++i;
            continue;
        }
        // The sums already include the row weights, hence the weight of 1.
        store(open_[i].y, open_[i].sums.data(), 1);
        spare_.push_back(std::move(open_[i]));
        open_.erase(open_.begin() + qsizetype(i));
    }
}

template <typename Sum> void DibScaler::store(qint64 targetY, const Sum* sums, quint64 weight)
{
    const quint64 total = columns_.total * rows_.total;
    auto* out = reinterpret_cast<quint32*>(target_.scanLine(int(targetY)));
    // Adding half the total rounds to nearest: with a total of 5, a sum of 637 gives 127 and 638
    // gives 128.
    const auto channel = [&](Sum sum) { return quint32((quint64(sum) * weight + total / 2) / total); };
    addDibWork(quint64(target_.width()));
    for (int x = 0, n = target_.width(); x < n; ++x, sums += 4)
        out[x] = channel(sums[3]) << 24 | channel(sums[2]) << 16 | channel(sums[1]) << 8 | channel(sums[0]);
}
