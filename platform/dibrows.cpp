#include "platform/dibrows.h"

#include "platform/dibfile.h"

#include <algorithm>
#include <vector>

namespace {

// Rows are read a block at a time: few system calls, and the block stays in cache.
constexpr qint64 kBlockBytes = 1024 * 1024;

bool readStoredRows(const DibFile& file, const DibFormat& f, const QRect& window, DibRowSink& sink, QString* error)
{
    const DibHeader& h = f.header;
    const qint64 firstBit = qint64(window.left()) * h.bitCount;
    const qint64 endBit = (qint64(window.right()) + 1) * h.bitCount;
    const qint64 spanStart = firstBit / 8;
    const qint64 span = (endBit + 7) / 8 - spanStart;
    // A narrow window reads each row's part alone rather than whole rows.
    const bool wholeRows = span * 2 >= f.stride;
    const qint64 pitch = wholeRows ? f.stride : span;

    const qint64 first = h.topDown ? window.top() : qint64(h.height) - 1 - window.bottom();
    const qint64 end = first + window.height();
    const qint64 rowsPerBlock = std::clamp<qint64>(kBlockBytes / pitch, 1, end - first);
    std::vector<uchar> block(size_t(rowsPerBlock * pitch));

    DibRow row;
    row.phase = int(firstBit % 8 / h.bitCount);
    for (qint64 i = first; i < end; i += rowsPerBlock) {
        const qint64 count = std::min(rowsPerBlock, end - i);
        bool ok = true;
        if (wholeRows) {
            ok = file.readExactly(block.data(), count * pitch, h.bitsOffset + i * f.stride);
        } else {
            for (qint64 j = 0; j < count && ok; ++j)
                ok = file.readExactly(block.data() + j * pitch, span, h.bitsOffset + (i + j) * f.stride + spanStart);
        }
        if (!ok) {
            *error = QStringLiteral("Cannot read the pixel data: the file changed or a read failed");
            return false;
        }
        for (qint64 j = 0; j < count; ++j) {
            row.stored = block.data() + j * pitch + (wholeRows ? spanStart : 0);
            const qint64 stored = i + j;
            sink.row(int(h.topDown ? stored : h.height - 1 - stored), row);
        }
    }
    sink.finish();
    return true;
}

// RLE rows are always stored bottom row first. Pixels the data never sets
// stay transparent; runs past the end of a row are clipped.
class RleDecoder {
public:
    RleDecoder(const DibFormat& f, DibByteStream& in, const QRect& window, DibRowSink& sink)
        : in_(in), sink_(sink), palette_(f.palette), rle4_(f.header.compression == DibRle4), width_(f.header.width),
          height_(f.header.height), left_(window.left()), right_(window.right() + 1),
          firstRow_(qint64(height_) - 1 - window.bottom()), endRow_(qint64(height_) - window.top()),
          pixels_(size_t(window.width()), 0)
    {
    }

    void run();

private:
    void encoded(int count, int value);
    bool absolute(int count);
    void nextRows(int count);
    void flush();
    void put(QRgb colour)
    {
        if (row_ >= firstRow_ && x_ >= left_ && x_ < right_) {
            pixels_[size_t(x_ - left_)] = colour;
            dirty_ = true;
        }
        x_ = std::min<qint64>(x_ + 1, width_);
    }

    DibByteStream& in_;
    DibRowSink& sink_;
    const std::array<QRgb, 256>& palette_;
    const bool rle4_;
    const int width_;
    const int height_;
    const int left_;
    const int right_;
    const qint64 firstRow_;  // stored rows of the window: [firstRow_, endRow_)
    const qint64 endRow_;
    std::vector<quint32> pixels_;
    bool dirty_ = false;
    qint64 row_ = 0;
    qint64 x_ = 0;  // wide enough for a run past the widest row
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
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right and down (up the picture)
            const int dx = in_.next();
            const int dy = in_.next();
            if (dy < 0)
                break;
            x_ = std::min<qint64>(x_ + dx, width_);
            nextRows(dy);
        } else if (!absolute(value)) {
            break;
        }
    }
    if (row_ < endRow_)
        flush();
    sink_.finish();
}

void RleDecoder::encoded(int count, int value)
{
    const qint64 end = std::min<qint64>(x_ + count, width_);
    if (row_ >= firstRow_) {
        const qint64 from = std::max<qint64>(x_, left_);
        const qint64 to = std::min<qint64>(end, right_);
        const QRgb even = palette_[size_t(rle4_ ? value >> 4 : value)];
        const QRgb odd = palette_[size_t(rle4_ ? value & 0x0F : value)];
        for (qint64 x = from; x < to; ++x)
            pixels_[size_t(x - left_)] = ((x - x_) & 1) ? odd : even;
        dirty_ = dirty_ || from < to;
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
        put(palette_[size_t(!rle4_ ? byte : i % 2 ? byte & 0x0F : byte >> 4)]);
    }
    const int bytes = rle4_ ? (count + 1) / 2 : count;
    if (bytes % 2)
        in_.next();
    return true;
}

void RleDecoder::nextRows(int count)
{
    for (int i = 0; i < count && row_ < endRow_; ++i) {
        flush();
        ++row_;
    }
}

void RleDecoder::flush()
{
    if (row_ < firstRow_)
        return;
    const int y = int(height_ - 1 - row_);
    if (!dirty_) {
        sink_.emptyRow(y);
        return;
    }
    DibRow row;
    row.argb = pixels_.data();
    sink_.row(y, row);
    std::fill(pixels_.begin(), pixels_.end(), 0);
    dirty_ = false;
}

}  // namespace

bool readDibRows(const DibFile& file, const DibFormat& format, const QRect& window, DibRowSink& sink, QString* error)
{
    if (!format.isRle())
        return readStoredRows(file, format, window, sink, error);
    const DibHeader& h = format.header;
    DibByteStream in(file, h.bitsOffset, h.bitsOffset + h.bitsSize);
    RleDecoder(format, in, window, sink).run();
    if (in.failed()) {
        *error = QStringLiteral("Cannot read the RLE data");
        return false;
    }
    return true;
}
