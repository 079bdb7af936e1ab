// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibrows.h"

#include "platform/dib/dibfile.h"
#include "platform/dib/dibwork.h"
#include "platform/interruption.h"

#include <algorithm>
#include <vector>

namespace {

// Rows are read a block at a time: few system calls, and the block stays in cache.
constexpr qint64 kBlockBytes = 1024 * 1024;

// The bytes of each stored row a window needs, and how they are read: a
// narrow window reads each row's part alone rather than whole rows.
struct RowSpan {
    qint64 start = 0;   // the window's first byte in a stored row
    qint64 length = 0;  // the window's bytes in a stored row
    bool wholeRows = false;
    qint64 pitch = 0;  // bytes a row takes in the block
    int phase = 0;     // the window's first pixel in the byte at `start`
};

RowSpan rowSpanOf(const DibFormat& f, const QRect& window)
{
    const int bits = f.header.bitCount;
    const qint64 firstBit = qint64(window.left()) * bits;
    const qint64 endBit = (qint64(window.right()) + 1) * bits;
    RowSpan span;
    span.start = firstBit / 8;
    span.length = (endBit + 7) / 8 - span.start;
    span.wholeRows = span.length * 2 >= f.stride;
    span.pitch = span.wholeRows ? f.stride : span.length;
    span.phase = int(firstBit % 8 / bits);
    return span;
}

// Stored rows [first, first + count) into `block`, `span.pitch` bytes apart.
bool readRowBlock(const DibFile& file, const DibFormat& f, const RowSpan& span, qint64 first, qint64 count,
                  uchar* block)
{
    const qint64 offset = f.header.bitsOffset + first * f.stride;
    if (span.wholeRows)
        return file.readExactly(block, count * span.pitch, offset);
    for (qint64 j = 0; j < count; ++j) {
        if (!file.readExactly(block + j * span.pitch, span.length, offset + j * f.stride + span.start))
            return false;
    }
    return true;
}

// Hands the block's rows to the sink, each as the picture's row it is.
void deliverRows(const DibHeader& h, const RowSpan& span, const uchar* block, qint64 first, qint64 count, DibRow& row,
                 DibRowSink& sink)
{
    for (qint64 j = 0; j < count; ++j) {
        row.stored = block + j * span.pitch + (span.wholeRows ? span.start : 0);
        const qint64 stored = first + j;
        sink.row(int(h.topDown ? stored : h.height - 1 - stored), row);
    }
}

bool readStoredRows(const DibFile& file, const DibFormat& f, const QRect& window, DibRowSink& sink, QString* error)
{
    const DibHeader& h = f.header;
    const RowSpan span = rowSpanOf(f, window);
    const qint64 first = h.topDown ? window.top() : qint64(h.height) - 1 - window.bottom();
    const qint64 end = first + window.height();
    const qint64 rowsPerBlock = std::clamp<qint64>(kBlockBytes / span.pitch, 1, end - first);
    std::vector<uchar> block(size_t(rowsPerBlock * span.pitch));

    DibRow row;
    row.phase = span.phase;
    for (qint64 i = first; i < end; i += rowsPerBlock) {
        const qint64 count = std::min(rowsPerBlock, end - i);
        if (decodeInterrupted()) {
            *error = decodeInterruptedReason();
            return false;
        }
        if (!readRowBlock(file, f, span, i, count, block.data())) {
            *error = QStringLiteral("Cannot read the pixel data: the file changed or a read failed");
            return false;
        }
        addDibWork(quint64(count * span.pitch));
        deliverRows(h, span, block.data(), i, count, row, sink);
    }
    sink.finish();
    return true;
}

// RLE rows are always stored bottom row first. Pixels the data never sets
// stay transparent; runs past the end of a row are clipped. Nothing is done
// for pixels outside the window nor for rows the data skips, so the work
// follows the bytes read and the window's pixels, never the claimed size.
class RleDecoder {
public:
    // Decoding starts at `from`, the start of stored row `from.row`.
    RleDecoder(const DibFormat& f, DibByteStream& in, const QRect& window, DibRowSink& sink,
               const DibRleIndex::Mark& from, DibRleIndex* index)
        : in_(in), sink_(sink), index_(index), palette_(f.palette), rle4_(f.header.compression == DibRle4),
          width_(f.header.width), height_(f.header.height), left_(window.left()), right_(window.right() + 1),
          firstRow_(qint64(height_) - 1 - window.bottom()), endRow_(qint64(height_) - window.top()), row_(from.row),
          x_(from.x)
    {
    }

    void run();

private:
    void encoded(int count, int value);
    bool absolute(int count);
    void nextRows(qint64 count);
    void flush();
    void mark()
    {
        if (index_ && row_ < endRow_)
            index_->note({in_.position(), row_, x_});
    }
    // The window's pixels [from, to) of the current row, made ready to paint:
    // the row's painted span grows to take them in, anything between
    // transparent. Pixels of a row are always painted left to right.
    quint32* paint(qint64 from, qint64 to);

    DibByteStream& in_;
    DibRowSink& sink_;
    DibRleIndex* const index_;
    const std::array<QRgb, 256>& palette_;
    const bool rle4_;
    const int width_;
    const int height_;
    const int left_;
    const int right_;
    const qint64 firstRow_;  // stored rows of the window: [firstRow_, endRow_)
    const qint64 endRow_;
    std::vector<quint32> pixels_;  // window columns, grown as far as a row paints
    int spanFrom_ = 0;             // the current row's painted window columns
    int spanTo_ = 0;
    qint64 row_;
    qint64 x_;  // wide enough for a run past the widest row
};

void RleDecoder::run()
{
    while (row_ < endRow_) {
        const int count = in_.next();
        const int value = in_.next();
        if (value < 0)
            break;
        if (count > 0) {
            encoded(count, value);
        } else if (value == 0) {  // end of line
            nextRows(1);
            x_ = 0;
            mark();
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right and down (up the picture)
            const int dx = in_.next();
            const int dy = in_.next();
            if (dy < 0)
                break;
            x_ = std::min<qint64>(x_ + dx, width_);
            nextRows(dy);
            if (dy > 0)
                mark();
        } else if (!absolute(value)) {
            break;
        }
    }
    if (row_ < endRow_)
        flush();
    sink_.finish();
}

quint32* RleDecoder::paint(qint64 from, qint64 to)
{
    const int begin = int(from - left_);
    const int end = int(to - left_);
    if (pixels_.size() < size_t(end))
        pixels_.resize(std::max<size_t>(size_t(end), std::min(pixels_.size() * 2, size_t(right_ - left_))));
    if (spanFrom_ == spanTo_)
        spanFrom_ = spanTo_ = begin;
    std::fill(pixels_.begin() + spanTo_, pixels_.begin() + begin, 0);
    addDibWork(quint64(end - spanTo_));
    spanTo_ = end;
    return pixels_.data() + begin;
}

void RleDecoder::encoded(int count, int value)
{
    const qint64 end = std::min<qint64>(x_ + count, width_);
    const qint64 from = std::max<qint64>(x_, left_);
    const qint64 to = std::min<qint64>(end, right_);
    if (row_ >= firstRow_ && from < to) {
        const QRgb even = palette_[size_t(rle4_ ? value >> 4 : value)];
        const QRgb odd = palette_[size_t(rle4_ ? value & 0x0F : value)];
        quint32* out = paint(from, to);
        for (qint64 x = from; x < to; ++x)
            *out++ = ((x - x_) & 1) ? odd : even;
    }
    x_ = end;
}

// Absolute runs are padded to a whole number of 16-bit words.
bool RleDecoder::absolute(int count)
{
    int byte = 0;
    for (int i = 0; i < count; ++i) {
        if (!rle4_ || i % 2 == 0) {
            byte = in_.next();
            if (byte < 0)
                return false;
        }
        if (row_ >= firstRow_ && x_ >= left_ && x_ < right_)
            *paint(x_, x_ + 1) = palette_[size_t(!rle4_ ? byte : i % 2 ? byte & 0x0F : byte >> 4)];
        x_ = std::min<qint64>(x_ + 1, width_);
    }
    const int bytes = rle4_ ? (count + 1) / 2 : count;
    if (bytes % 2)
        in_.next();
    return true;
}

// The current row ends and `count` - 1 rows after it are left empty; the
// sink hears of the skipped rows once, with the last of them.
void RleDecoder::nextRows(qint64 count)
{
    if (count <= 0)
        return;
    flush();
    const qint64 next = std::min(row_ + count, endRow_);
    if (next - row_ > 1 && next - 1 >= firstRow_)
        sink_.emptyRow(int(height_ - next));
    row_ = next;
}

void RleDecoder::flush()
{
    if (row_ < firstRow_)
        return;
    const int y = int(height_ - 1 - row_);
    if (spanFrom_ == spanTo_) {
        sink_.emptyRow(y);
        return;
    }
    DibRow row;
    row.argb = pixels_.data();
    row.from = spanFrom_;
    row.to = spanTo_;
    sink_.row(y, row);
    spanFrom_ = spanTo_ = 0;
}

}  // namespace

DibRleIndex::Mark DibRleIndex::before(qint64 row, const Mark& start) const
{
    const auto after =
        std::upper_bound(marks_.begin(), marks_.end(), row, [](qint64 r, const Mark& m) { return r < m.row; });
    return after == marks_.begin() ? start : *(after - 1);
}

void DibRleIndex::note(const Mark& mark)
{
    // A mark every 64 rows is plenty for bands, and the list stays small.
    constexpr qint64 spacing = 64;
    if (marks_.empty() || mark.row >= marks_.back().row + spacing)
        marks_.push_back(mark);
}

bool readDibRows(const DibFile& file, const DibFormat& format, const QRect& window, DibRowSink& sink, QString* error,
                 DibRleIndex* index)
{
    if (!format.isRle())
        return readStoredRows(file, format, window, sink, error);
    const DibHeader& h = format.header;
    const DibRleIndex::Mark start{h.bitsOffset, 0, 0};
    const qint64 firstRow = qint64(h.height) - 1 - window.bottom();
    const DibRleIndex::Mark from = index ? index->before(firstRow, start) : start;
    DibByteStream in(file, from.offset, h.bitsOffset + h.bitsSize);
    RleDecoder(format, in, window, sink, from, index).run();
    if (in.failed()) {
        *error = QStringLiteral("Cannot read the RLE data");
        return false;
    }
    return true;
}
