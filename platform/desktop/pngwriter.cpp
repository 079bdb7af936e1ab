// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/pngwriter.h"

#include <QFile>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Encodes a picture as a PNG one row at a time. open writes the signature and the IHDR chunk,
// writeRow feeds rows in order to a single zlib stream, and finish drains that stream and adds
// IEND. Compressed bytes go from deflateInto through writeChunk to writeAll, which writes them to
// the descriptor. A failed write or a zlib stream error sets failed_, and from then on writeRow
// and finish refuse to work.
constexpr size_t kOutputChunk = 256 * 1024;

void putBigEndian(unsigned char* at, quint32 value)
{
    at[0] = (unsigned char)(value >> 24);
    at[1] = (unsigned char)(value >> 16);
    at[2] = (unsigned char)(value >> 8);
    at[3] = (unsigned char)value;
}

}  // namespace

PngWriter::PngWriter(int deflateLevel) : level_(deflateLevel) {}

PngWriter::~PngWriter()
{
    if (stream_)
        deflateEnd(stream_.get());
}

bool PngWriter::open(const QString& path, QSize size)
{
    if (size.isEmpty())
        return false;
    fd_.reset(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd_)
        return false;
    size_ = size;
    stream_ = std::make_unique<z_stream_s>();
    // Zeroed allocator fields make zlib use its own malloc and free.
    std::memset(stream_.get(), 0, sizeof(z_stream_s));
    if (deflateInit(stream_.get(), level_) != Z_OK) {
        // A non-null stream_ means deflateInit succeeded; the destructor and writeRow rely on
        // that.
        stream_.reset();
        return false;
    }
    // One filter byte, then three bytes per pixel: a width of 1920 needs 5761 bytes.
    row_.resize(1 + size_t(size.width()) * 3);
    out_.resize(kOutputChunk);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Bytes 10 to 12 stay zero: deflate, the standard filter set and no interlacing, so rows can
    // be written from top to bottom.
    std::array<unsigned char, 13> header{};
    putBigEndian(header.data(), quint32(size.width()));
    putBigEndian(header.data() + 4, quint32(size.height()));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    return writeAll(signature, sizeof signature) && writeChunk("IHDR", header.data(), header.size());
}

bool PngWriter::writeRow(const QRgb* pixels)
{
    if (failed_ || !stream_ || rowsWritten_ >= size_.height())
        return false;
    row_[0] = 0;  // no filter: the fastest to write and to read
    unsigned char* out = row_.data() + 1;
    for (int x = 0; x < size_.width(); ++x) {
        *out++ = (unsigned char)qRed(pixels[x]);
        *out++ = (unsigned char)qGreen(pixels[x]);
        *out++ = (unsigned char)qBlue(pixels[x]);
    }
    stream_->next_in = row_.data();
    stream_->avail_in = uInt(row_.size());
    ++rowsWritten_;
    return deflateInto(Z_NO_FLUSH);
}

bool PngWriter::finish()
{
    // Exactly height rows must have been written, since IHDR has already promised that number.
    if (failed_ || !stream_ || rowsWritten_ != size_.height())
        return false;
    stream_->next_in = nullptr;
    stream_->avail_in = 0;
    if (!deflateInto(Z_FINISH) || !writeChunk("IEND", nullptr, 0))
        return false;
    return fd_.close();
}

// Runs the compressor over what it was given, writing each full output
// buffer as an IDAT chunk.
bool PngWriter::deflateInto(int flush)
{
    for (;;) {
        stream_->next_out = out_.data();
        stream_->avail_out = uInt(out_.size());
        const int status = deflate(stream_.get(), flush);
        // Z_BUF_ERROR is let through: it only means no progress, as when the last pass used up the
        // input and filled the buffer exactly.
        if (status == Z_STREAM_ERROR)
            return failed_ = true, false;
        const size_t produced = out_.size() - stream_->avail_out;
        if (produced > 0 && !writeChunk("IDAT", out_.data(), produced))
            return false;
        // Without a flush, spare output room shows that zlib has taken the whole row; at the end
        // only Z_STREAM_END will do. Otherwise the buffer is reused for another pass.
        if (flush == Z_FINISH ? status == Z_STREAM_END : stream_->avail_out != 0)
            return true;
    }
}

bool PngWriter::writeChunk(const char type[4], const unsigned char* data, size_t length)
{
    unsigned char head[8];
    putBigEndian(head, quint32(length));
    std::memcpy(head + 4, type, 4);
    // The checksum covers the type and the data but not the length.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // Given a null pointer, crc32 returns its initial value, which would lose the type's checksum
    // for the empty IEND.
    if (length > 0)
        crc = crc32(crc, data, uInt(length));
    unsigned char tail[4];
    putBigEndian(tail, quint32(crc));
    return writeAll(head, sizeof head) && (length == 0 || writeAll(data, length)) && writeAll(tail, sizeof tail);
}

bool PngWriter::writeAll(const void* data, size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0 && !failed_) {
        const ssize_t n = ::write(fd_.get(), bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too, or the loop might never end.
        if (n <= 0)
            failed_ = true;
        else
            bytes += n, length -= size_t(n);
    }
    return !failed_;
}
