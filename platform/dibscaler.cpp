#include "platform/dibscaler.h"

#include "platform/dibpixels.h"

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
        if (t.to > t.from) {
            const uchar* last = src + qsizetype(t.to) * Step;
            quint32 sb = 0, sg = 0, sr = 0;
            for (p += Step; p < last; p += Step) {
                sb += p[0];
                sg += p[1];
                sr += p[2];
            }
            b += sb * t.middle + last[0] * t.last;
            g += sg * t.middle + last[1] * t.last;
            r += sr * t.middle + last[2] * t.last;
        }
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

}  // namespace

DibScaler::Axis DibScaler::axis(qint64 source, qint64 target)
{
    Axis a;
    a.taps.resize(size_t(target));
    if (target >= source) {
        // Each target pixel repeats the source pixel under its centre.
        for (qint64 d = 0; d < target; ++d) {
            const auto s = qint32((2 * d + 1) * source / (2 * target));
            a.taps[size_t(d)] = {s, s, 1, 1, 1};
        }
        return a;
    }
    // In units of 1/target source pixels, target pixel d spans [d*source,
    // (d+1)*source) and source pixel s spans [s*target, (s+1)*target).
    a.total = quint64(source);
    for (qint64 d = 0; d < target; ++d) {
        const qint64 start = d * source;
        const qint64 end = start + source;
        Tap& t = a.taps[size_t(d)];
        t.from = qint32(start / target);
        t.to = qint32((end - 1) / target);
        t.first = quint32(std::min((t.from + 1) * target, end) - start);
        t.middle = quint32(target);
        t.last = quint32(end - qint64(t.to) * target);
    }
    return a;
}

DibScaler::Axis DibScaler::slice(const Axis& whole, qint64 first, qint64 count, qint32 origin)
{
    Axis part;
    part.total = whole.total;
    part.taps.assign(whole.taps.begin() + first, whole.taps.begin() + first + count);
    for (Tap& t : part.taps) {
        t.from -= origin;
        t.to -= origin;
    }
    return part;
}

namespace {

// The source columns (or rows) that target pixels [first, first + count) take.
std::pair<qint32, qint32> sourceSpan(const DibScaler::Axis& whole, qint64 first, qint64 count)
{
    return {whole.taps[size_t(first)].from, whole.taps[size_t(first + count - 1)].to};
}

QRect windowOf(const DibScaler::Axis& columns, const DibScaler::Axis& rows, QRect part)
{
    const auto [left, right] = sourceSpan(columns, part.left(), part.width());
    const auto [top, bottom] = sourceSpan(rows, part.top(), part.height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

DibScaler::DibScaler(QSize source, QImage& target, const DibPixelConverter& pixels, bool topFirst)
    : DibScaler(source, target.size(), target.rect(), target, pixels, topFirst)
{
}

DibScaler::DibScaler(QSize source, QSize scaled, QRect part, QImage& target, const DibPixelConverter& pixels,
                     bool topFirst)
    : DibScaler(source, axis(source.width(), scaled.width()), axis(source.height(), scaled.height()), part, target,
                pixels, topFirst)
{
}

DibScaler::DibScaler(QSize source, const Axis& columns, const Axis& rows, QRect part, QImage& target,
                     const DibPixelConverter& pixels, bool topFirst)
    : pixels_(pixels), target_(target), window_(windowOf(columns, rows, part)),
      columns_(slice(columns, part.left(), part.width(), window_.left())),
      rows_(slice(rows, part.top(), part.height(), 0)), scaledHeight_(qint64(rows.taps.size())), firstRow_(part.top()),
      sourceWidth_(window_.width()), sourceHeight_(source.height()), topFirst_(topFirst),
      columnSums_(size_t(part.width()) * 4)
{
}

void DibScaler::row(int y, const DibRow& row)
{
    const auto [low, high] = targetRows(y);
    if (low <= high) {
        sumColumns(row);
        for (qint64 d = low; d <= high; ++d) {
            const Tap& tap = rows_.taps[size_t(d)];
            const quint32 weight = tap.weight(y);
            if (tap.from == tap.to) {
                store(d, columnSums_.data(), weight);
                continue;
            }
            OpenRow& open = openRow(d);
            for (size_t i = 0; i < columnSums_.size(); ++i)
                open.sums[i] += quint64(columnSums_[i]) * weight;
        }
    }
    closeRows(y);
}

void DibScaler::emptyRow(int y)
{
    closeRows(y);
}

void DibScaler::finish()
{
    closeRows(topFirst_ ? sourceHeight_ : -1);
}

void DibScaler::sumColumns(const DibRow& row)
{
    const int step = pixels_.plainBgrStep();
    if (row.stored && step == 3)
        return sumStored<3>(row.stored, columns_.taps, quint32(255 * columns_.total), columnSums_.data());
    if (row.stored && step == 4)
        return sumStored<4>(row.stored, columns_.taps, quint32(255 * columns_.total), columnSums_.data());
    const quint32* argb = row.argb;
    if (!argb) {
        converted_.resize(size_t(sourceWidth_));
        pixels_.convert(row.stored, row.phase, int(converted_.size()), converted_.data());
        argb = converted_.data();
    }
    sumArgb(argb, columns_.taps, columnSums_.data());
}

// The target rows that source row `y` falls in: a short run near y*target/source.
std::pair<qint64, qint64> DibScaler::targetRows(qint64 y) const
{
    const auto& taps = rows_.taps;
    const auto count = qint64(taps.size());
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
        std::fill(open_.back().sums.begin(), open_.back().sums.end(), 0);
    }
    return open_.back();
}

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
        store(open_[i].y, open_[i].sums.data(), 1);
        spare_.push_back(std::move(open_[i]));
        open_.erase(open_.begin() + qsizetype(i));
    }
}

template <typename Sum> void DibScaler::store(qint64 targetY, const Sum* sums, quint64 weight)
{
    const quint64 total = columns_.total * rows_.total;
    auto* out = reinterpret_cast<quint32*>(target_.scanLine(int(targetY)));
    const auto channel = [&](Sum sum) { return quint32((quint64(sum) * weight + total / 2) / total); };
    for (int x = 0, n = target_.width(); x < n; ++x, sums += 4)
        out[x] = channel(sums[3]) << 24 | channel(sums[2]) << 16 | channel(sums[1]) << 8 | channel(sums[0]);
}
