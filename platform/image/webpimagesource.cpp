// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp, decoding only the rectangle wanted with libwebp's own
// cropping and handing its rows on as the incremental decoder makes them, so
// that a scaled part is area-averaged by the bitmap reader's scaler without
// holding the rectangle. An animation shows its first frame, placed on its
// canvas.

#include "platform/dib/dibwork.h"
#include "platform/handle.h"
#include "platform/image/copyinto.h"
#include "platform/image/imageformats.h"
#include "platform/image/keptregion.h"
#include "platform/image/scaledpart.h"
#include "platform/interruption.h"

#include <QFile>

#include <webp/decode.h>
#include <webp/demux.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// No rectangle decoded at once is larger than this, as on the Qt path.
constexpr qint64 kDecodeLimitBytes = qint64(256) * 1024 * 1024;
// The decoded rows one step of input may leave resident: the step halves
// when more come of it (a flat picture makes many rows of a byte) and
// doubles, up to kLargestStep, when rows come but far fewer.
constexpr size_t kRowsBytesPerStep = size_t(1) * 1024 * 1024;
constexpr size_t kLargestStep = 16 * 1024;

bool isWebP(QByteArrayView head)
{
    return head.size() >= 16 && head.first(4) == "RIFF" && head.sliced(8, 4) == "WEBP";
}

// What libwebp allocates beside the output, whatever the crop: a lossless
// picture is decoded whole at four bytes a pixel, a lossy one's alpha plane
// at one byte a pixel.
qint64 decoderBytes(const WebPBitstreamFeatures& features)
{
    const qint64 pixels = qint64(features.width) * features.height;
    if (features.format == 2)
        return pixels * 4;
    return features.has_alpha ? pixels : 0;
}

QString tooLarge(QSize size)
{
    return QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
        .arg(size.width())
        .arg(size.height())
        .arg(kDecodeLimitBytes / (1024 * 1024));
}

// Address space for a whole decoded window whose pages are given back as
// its rows are handed on: only the rows of one decoding step are resident.
class RowArea {
public:
    explicit RowArea(size_t bytes) : bytes_(std::max<size_t>(bytes, 1))
    {
        void* mapped =
            mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        data_ = mapped == MAP_FAILED ? nullptr : static_cast<uchar*>(mapped);
    }
    ~RowArea()
    {
        if (data_)
            munmap(data_, bytes_);
    }
    RowArea(const RowArea&) = delete;
    RowArea& operator=(const RowArea&) = delete;

    [[nodiscard]] uchar* data() const { return data_; }
    // The whole pages below `end` are no longer needed.
    void releaseBelow(size_t end)
    {
        static const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t below = std::min(end, bytes_) / page * page;
        if (below > released_)
            (void)madvise(data_ + released_, below - released_, MADV_DONTNEED);
        released_ = std::max(released_, below);
    }

private:
    size_t bytes_;
    uchar* data_ = nullptr;
    size_t released_ = 0;
};

struct IDecoderTraits {
    using Type = WebPIDecoder*;
    static Type invalidValue() noexcept { return nullptr; }
    static bool close(Type decoder) noexcept
    {
        WebPIDelete(decoder);
        return true;
    }
};

// The picture: its bitstream (an animation's first frame), the canvas it
// lies on and where on it it lies.
struct WebPPicture {
    QByteArrayView bytes;
    QSize canvas;
    QRect frame;
    WebPBitstreamFeatures features{};  // the frame's
    bool hasAlpha = false;             // the file's, as its header says
};

size_t nextStep(size_t step, size_t rowBytes)
{
    if (rowBytes > kRowsBytesPerStep)
        return std::max<size_t>(1, step / 2);
    // No rows yet: the headers and the first partition, read whole anyway.
    if (rowBytes > 0 && rowBytes < kRowsBytesPerStep / 8)
        return std::min(kLargestStep, step * 2);
    return step;
}

class WebPImageSource final : public ImageSource {
public:
    WebPImageSource(std::unique_ptr<QFile> file, const WebPPicture& picture)
        : file_(std::move(file)), picture_(picture), frameTransparent_(picture.features.has_alpha != 0),
          decoderBytes_(decoderBytes(picture.features))
    {
    }

    [[nodiscard]] QSize size() const override { return picture_.canvas; }
    // As Qt's reader gives it: 32-bit ARGB with alpha, else 24-bit RGB.
    [[nodiscard]] int bitDepth() const override { return picture_.hasAlpha ? 32 : 24; }
    // A frame that leaves part of its canvas bare shows it clear.
    [[nodiscard]] bool mayBeTransparent() const override
    {
        return frameTransparent_ || picture_.frame != QRect(QPoint(0, 0), picture_.canvas);
    }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;
    void willRead(QRect region) override { region_.announce(region & QRect(QPoint(0, 0), size())); }

private:
    bool decode(QRect window, const RowSink& sink);
    bool decodeFrame(QRect rect, const RowSink& sink);
    bool deliverRows(WebPIDecoder* decoder, RowArea& area, QRect aligned, QRect rect, const RowSink& sink);
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    std::unique_ptr<QFile> file_;  // mapped from the header on
    WebPPicture picture_;
    bool frameTransparent_;
    qint64 decoderBytes_;
    KeptRegion region_;  // libwebp decodes every row above a crop again
    QString error_;
};

// The rows of `window` of the canvas: the frame's where it lies, clear
// pixels around it.
bool WebPImageSource::decode(QRect window, const RowSink& sink)
{
    const QRect inFrame = window & picture_.frame;
    const QPoint offset = picture_.frame.topLeft();
    if (inFrame == window)
        return decodeFrame(window.translated(-offset), [&](int y, const quint32* argb) { sink(y + offset.y(), argb); });
    std::vector<quint32> row(size_t(window.width()), 0);
    const auto clearRows = [&](int from, int to) {
        std::fill(row.begin(), row.end(), 0);
        for (int y = from; y < to; ++y)
            sink(y, row.data());
    };
    if (inFrame.isEmpty()) {
        clearRows(window.top(), window.bottom() + 1);
        return true;
    }
    clearRows(window.top(), inFrame.top());
    const auto column = row.begin() + (inFrame.left() - window.left());
    const bool read = decodeFrame(inFrame.translated(-offset), [&](int y, const quint32* argb) {
        std::copy(argb, argb + inFrame.width(), column);
        sink(y + offset.y(), row.data());
    });
    if (read)
        clearRows(inFrame.bottom() + 1, window.bottom() + 1);
    return read;
}

// `rect` of the frame, premultiplied, a row at a time. libwebp moves a crop's
// left and top down to even values, so the even-aligned rectangle is asked
// for and the extra column and row dropped; a lossy crop upsamples its chroma
// from its own edge, so a margin of one chroma sample keeps the part's pixels
// as a whole decode gives them.
bool WebPImageSource::decodeFrame(QRect rect, const RowSink& sink)
{
    constexpr int kMargin = 2;
    const QRect aligned = QRect(QPoint((rect.left() & ~1) - kMargin, (rect.top() & ~1) - kMargin),
                                rect.bottomRight() + QPoint(kMargin, kMargin)) &
                          QRect(QPoint(0, 0), picture_.frame.size());
    // A lossless picture can make all its rows of a few bytes, so its window
    // may be resident at once beside the whole picture libwebp holds.
    const qint64 windowBytes = picture_.features.format == 2 ? qint64(aligned.width()) * aligned.height() * 4 : 0;
    if (decoderBytes_ + windowBytes > kDecodeLimitBytes)
        return fail(tooLarge(picture_.frame.size()));
    const int stride = aligned.width() * 4;
    const size_t bytes = size_t(stride) * size_t(aligned.height());
    RowArea area(bytes);
    if (!area.data())
        return fail(QStringLiteral("Not enough memory for a %1 x %2 picture").arg(rect.width()).arg(rect.height()));
    WebPDecoderConfig config;
    if (decodeInterrupted())
        return fail(decodeInterruptedReason());
    if (!WebPInitDecoderConfig(&config))
        return fail(QStringLiteral("Cannot start the WebP decoder"));
    config.options.use_cropping = 1;
    config.options.crop_left = aligned.left();
    config.options.crop_top = aligned.top();
    config.options.crop_width = aligned.width();
    config.options.crop_height = aligned.height();
    // Straight BGRA, premultiplied as the rows come, as Qt rounds it.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = area.data();
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = bytes;
    const UniqueHandle<IDecoderTraits> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        return fail(QStringLiteral("Cannot start the WebP decoder"));
    const bool read = deliverRows(decoder.get(), area, aligned, rect, sink);
    WebPFreeDecBuffer(&config.output);
    if (read)
        error_.clear();
    return read;
}

// Feeds the file a step at a time and hands on the rows of `rect` each step
// completes, giving their pages back; stops after the rectangle's last row.
// The work counted is libwebp's: every row down to the crop's last, at the
// frame's width, as it must reconstruct the rows above the crop too.
bool WebPImageSource::deliverRows(WebPIDecoder* decoder, RowArea& area, QRect aligned, QRect rect, const RowSink& sink)
{
    const auto* data = reinterpret_cast<const uint8_t*>(picture_.bytes.data());
    const size_t size = size_t(picture_.bytes.size());
    const qsizetype stride = qsizetype(aligned.width()) * 4;
    const QPoint skip = rect.topLeft() - aligned.topLeft();
    size_t fed = 0;
    size_t step = 64;  // small where the first rows come: a flat picture makes many of a byte
    int delivered = 0;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    while (delivered < aligned.height() && fed < size && status == VP8_STATUS_SUSPENDED) {
        if (decodeInterrupted())
            return fail(decodeInterruptedReason());
        fed = std::min(size, fed + step);
        status = WebPIUpdate(decoder, data, fed);
        int decoded = delivered;
        if (!WebPIDecGetRGB(decoder, &decoded, nullptr, nullptr, nullptr) && status == VP8_STATUS_OK)
            decoded = aligned.height();
        decoded = std::min(decoded, aligned.height());
        step = nextStep(step, size_t(std::max(0, decoded - delivered)) * size_t(stride));
        for (; delivered < decoded; ++delivered) {
            auto* line = reinterpret_cast<quint32*>(area.data() + delivered * stride);
            if (frameTransparent_)
                std::transform(line, line + aligned.width(), line, [](QRgb p) { return qPremultiply(p); });
            if (delivered >= skip.y() && delivered < skip.y() + rect.height())
                sink(rect.top() + delivered - skip.y(), line + skip.x());
        }
        area.releaseBelow(size_t(delivered * stride));
    }
    addDibWork(quint64(picture_.frame.width()) * quint64(aligned.top() + delivered));
    if (delivered < aligned.height())
        return fail(QStringLiteral("Cannot decode the WebP picture (libwebp status %1)")
                        .arg(int(status == VP8_STATUS_SUSPENDED ? VP8_STATUS_NOT_ENOUGH_DATA : status)));
    return true;
}

QImage WebPImageSource::readScaledPart(QSize scaled, QRect part)
{
    return scaledPart(size(), scaled, part, &error_,
                      [this](QRect window, const RowSink& sink) { return decode(window, sink); });
}

bool WebPImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size());
    if (clipped.isEmpty())
        return fail(QStringLiteral("The rectangle lies outside the picture"));
    if (qint64(clipped.width()) * clipped.height() * 4 > kDecodeLimitBytes)
        return fail(tooLarge(size()));
    const auto decodeInto = [this](QRect part, QImage& into) {
        return readyForRect(part.size(), into, &error_) && decode(part, rowsInto(part, into));
    };
    if (const std::optional<bool> kept = region_.read(clipped, image, decodeInto))
        return *kept;
    return readyForRect(clipped.size(), image, &error_) && decode(clipped, rowsInto(clipped, image));
}

struct DemuxTraits {
    using Type = WebPDemuxer*;
    static Type invalidValue() noexcept { return nullptr; }
    static bool close(Type demuxer) noexcept
    {
        WebPDemuxDelete(demuxer);
        return true;
    }
};

// An animation's first frame, through libwebp's demuxer: its bitstream and
// its place on the canvas.
Result<WebPPicture> firstFrame(QByteArrayView bytes)
{
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())};
    const UniqueHandle<DemuxTraits> demuxer(WebPDemux(&data));
    if (!demuxer)
        return Unexpected(QStringLiteral("Cannot read the WebP picture's frames"));
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return Unexpected(QStringLiteral("Cannot read the WebP picture's first frame"));
    WebPPicture picture{};
    picture.bytes = QByteArrayView(frame.fragment.bytes, qsizetype(frame.fragment.size));
    picture.canvas = QSize(int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                           int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)));
    picture.frame = QRect(frame.x_offset, frame.y_offset, frame.width, frame.height);
    WebPDemuxReleaseIterator(&frame);
    return picture;
}

// The picture in `bytes`, or why it is none Kelvo reads.
Result<WebPPicture> readPicture(QByteArrayView bytes)
{
    WebPBitstreamFeatures features{};
    VP8StatusCode status =
        WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()), &features);
    if (status != VP8_STATUS_OK)
        return Unexpected(QStringLiteral("Cannot read the WebP picture's header (libwebp status %1)").arg(int(status)));
    WebPPicture picture{bytes, QSize(features.width, features.height), QRect(0, 0, features.width, features.height),
                        features, features.has_alpha != 0};
    if (features.has_animation) {
        Result<WebPPicture> frame = firstFrame(bytes);
        if (!frame)
            return frame;
        picture = *frame;
        picture.hasAlpha = features.has_alpha != 0;
        status = WebPGetFeatures(reinterpret_cast<const uint8_t*>(picture.bytes.data()), size_t(picture.bytes.size()),
                                 &picture.features);
        if (status != VP8_STATUS_OK)
            return Unexpected(
                QStringLiteral("Cannot read the WebP picture's first frame (libwebp status %1)").arg(int(status)));
    }
    if (picture.canvas.isEmpty() || picture.frame.isEmpty() ||
        picture.frame.size() != QSize(picture.features.width, picture.features.height))
        return Unexpected(QStringLiteral("The WebP picture has no pixels"));
    return picture;
}

OpenedImage openWebP(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return Unexpected(QStringLiteral("Cannot open the WebP picture: %1").arg(file->errorString()));
    const qint64 length = file->size();
    const uchar* mapped = length > 0 ? file->map(0, length) : nullptr;
    if (!mapped)
        return Unexpected(QStringLiteral("Cannot read the WebP picture: %1").arg(file->errorString()));
    const Result<WebPPicture> picture = readPicture(QByteArrayView(mapped, length));
    if (!picture)
        return Unexpected(picture.error());
    return OpenedImage(std::make_unique<WebPImageSource>(std::move(file), *picture));
}

}  // namespace

ImageFormatKind webpImageKind()
{
    return {[](const QString&, QByteArrayView head) { return isWebP(head); }, openWebP, true, "WEBP", "image/webp"};
}
