// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/picturefilecheck.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace {

// A file read forward through a small buffer, so that checking a large
// picture costs no more memory than checking a small one.
class FileBytes {
public:
    explicit FileBytes(QIODevice& file) : file_(file), buffer_(64 * 1024, '\0')
    {
        if (!file_.isOpen() || !file_.seek(0))
            failed_ = true;
    }

    // The next byte, or -1 at the end.
    int next()
    {
        if (pos_ == end_ && !fill())
            return -1;
        return quint8(buffer_[pos_++]);
    }

    // Passes over `count` bytes; false when the file ends first.
    bool skip(qint64 count)
    {
        const qint64 inBuffer = std::min<qint64>(count, end_ - pos_);
        pos_ += qsizetype(inBuffer);
        count -= inBuffer;
        if (count == 0)
            return true;
        const qint64 to = file_.pos() + count;
        if (failed_ || to > file_.size() || !file_.seek(to))
            return false;
        pos_ = end_ = 0;
        return true;
    }

    // Passes over bytes up to the next 0xFF, which next() then gives; false
    // when there is none.
    bool skipToFF()
    {
        for (;;) {
            if (pos_ == end_ && !fill())
                return false;
            const void* ff = std::memchr(buffer_.constData() + pos_, 0xFF, size_t(end_ - pos_));
            if (ff) {
                pos_ = static_cast<const char*>(ff) - buffer_.constData();
                return true;
            }
            pos_ = end_;
        }
    }

private:
    bool fill()
    {
        if (failed_)
            return false;
        const qint64 got = file_.read(buffer_.data(), buffer_.size());
        if (got <= 0)
            return false;
        pos_ = 0;
        end_ = qsizetype(got);
        return true;
    }

    QIODevice& file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    bool failed_ = false;
};

bool isRestart(int code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// The code of the next marker, after stray bytes between segments or after
// a scan's entropy-coded data (whose stuffed zero bytes and, within a scan,
// restart markers belong to it); -1 at the end of the file.
int nextJpegMarker(FileBytes& in, bool inScan)
{
    for (;;) {
        if (!in.skipToFF())
            return -1;
        (void)in.next();
        int code = in.next();
        while (code == 0xFF)  // fill bytes
            code = in.next();
        if (code < 0)
            return -1;
        if (code != 0x00 && !(inScan && isRestart(code)))
            return code;
    }
}

// Whether the segments and scans run on to the end-of-image marker; what
// follows it (a camera's trailer) is not looked at.
bool jpegReachesItsEnd(FileBytes& in)
{
    if (in.next() != 0xFF || in.next() != 0xD8)
        return false;
    int marker = nextJpegMarker(in, false);
    while (marker >= 0) {
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || isRestart(marker)) {  // markers without a segment
            marker = nextJpegMarker(in, false);
            continue;
        }
        const int high = in.next();
        const int low = in.next();
        if (low < 0 || (high << 8 | low) < 2 || !in.skip((high << 8 | low) - 2))
            return false;
        marker = nextJpegMarker(in, marker == 0xDA);
    }
    return false;
}

// Reads little-endian 16-bit values into `values`, as many as it holds
// (screen width and height; a frame's left, top, width and height).
template <size_t N> bool readLittle16(FileBytes& in, std::array<int, N>& values)
{
    for (int& value : values) {
        const int low = in.next();
        const int high = in.next();
        if (low < 0 || high < 0)
            return false;
        value = high << 8 | low;
    }
    return true;
}

// Passes over GIF data sub-blocks up to their terminator.
bool skipGifSubBlocks(FileBytes& in)
{
    for (;;) {
        const int length = in.next();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (!in.skip(length))
            return false;
    }
}

bool skipGifColourTable(FileBytes& in, int flags)
{
    return !(flags & 0x80) || in.skip(3 * (qint64(2) << (flags & 7)));
}

// Whether the first frame's data is all there: the header, the extensions
// before the frame, its descriptor and its image data to their terminator.
bool gifFirstFrameWhole(FileBytes& in)
{
    if (!in.skip(10))
        return false;
    const int flags = in.next();
    if (!in.skip(2) || !skipGifColourTable(in, flags))
        return false;
    for (;;) {
        const int introducer = in.next();
        if (introducer == 0x21) {  // an extension: its label, then sub-blocks
            if (in.next() < 0 || !skipGifSubBlocks(in))
                return false;
            continue;
        }
        if (introducer != 0x2C || !in.skip(8))
            return false;
        const int frameFlags = in.next();
        return frameFlags >= 0 && skipGifColourTable(in, frameFlags) && in.next() >= 0 && skipGifSubBlocks(in);
    }
}

// Whether the first frame may leave a pixel clear: a transparent colour in
// the control extension before it, or a frame that does not cover the
// whole screen the header gives.
bool gifFirstFrameMayBeClear(FileBytes& in)
{
    std::array<int, 2> screen{};
    if (!in.skip(6) || !readLittle16(in, screen))
        return true;
    const int flags = in.next();
    if (!in.skip(2) || !skipGifColourTable(in, flags))
        return true;
    for (;;) {
        const int introducer = in.next();
        if (introducer == 0x21) {
            const int label = in.next();
            if (label == 0xF9) {  // graphic control: size 4, then its flags
                if (in.next() < 0 || (in.next() & 1))
                    return true;
                if (!in.skip(3))
                    return true;
            }
            if (label < 0 || !skipGifSubBlocks(in))
                return true;
            continue;
        }
        std::array<int, 4> frame{};
        if (introducer != 0x2C || !readLittle16(in, frame))
            return true;
        return frame[0] != 0 || frame[1] != 0 || frame[2] != screen[0] || frame[3] != screen[1];
    }
}

// A WebP's header: a lossy picture is 24 bits unless an extended header
// says it has alpha; a lossless one says so in its own header.
std::optional<int> webpDepth(QIODevice& file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(30);
    if (head.size() < 25 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return std::nullopt;
    const QByteArray chunk = head.mid(12, 4);
    if (chunk == "VP8X")
        return quint8(head[20]) & 0x10 ? 32 : 24;
    if (chunk == "VP8L")  // after the signature byte: 14 bits each of width and height, then the alpha bit
        return quint8(head[24]) & 0x10 ? 32 : 24;
    if (chunk == "VP8 ")
        return 24;
    return std::nullopt;
}

}  // namespace

bool pngHasTransparentColour(QIODevice& file)
{
    if (!file.seek(8))
        return false;
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return false;
        const QByteArrayView type = QByteArrayView(chunk).sliced(4);
        if (type == "tRNS")
            return true;
        if (type == "IDAT" || type == "IEND")
            return false;
        const quint32 length = quint32(quint8(chunk[0])) << 24 | quint32(quint8(chunk[1])) << 16 |
                               quint32(quint8(chunk[2])) << 8 | quint32(quint8(chunk[3]));
        if (!file.seek(file.pos() + qint64(length) + 4))  // the data and its checksum
            return false;
    }
}

bool gifMayBeTransparent(QIODevice& file)
{
    FileBytes in(file);
    return gifFirstFrameMayBeClear(in);
}

bool holdsWholePicture(QIODevice& file, const QByteArray& format)
{
    if (format != "jpeg" && format != "gif")
        return true;
    FileBytes in(file);
    return format == "jpeg" ? jpegReachesItsEnd(in) : gifFirstFrameWhole(in);
}

std::optional<int> headerDepth(QIODevice& file, const QByteArray& format)
{
    if (format == "gif")
        return 8;
    if (format == "webp")
        return webpDepth(file);
    return std::nullopt;
}
