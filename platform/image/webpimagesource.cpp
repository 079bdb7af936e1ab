// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp, decoding only the rectangle wanted with libwebp's own
// cropping; a scaled part is area-averaged by the bitmap reader's scaler from
// the rectangle it depends on. Animations are left to the Qt path.

#include "platform/dib/dibwork.h"
#include "platform/image/copyinto.h"
#include "platform/image/imageformats.h"
#include "platform/image/scaledpart.h"

#include <QFile>

#include <webp/decode.h>

namespace {

// No rectangle decoded at once is larger than this, as on the Qt path.
constexpr qint64 kDecodeLimitBytes = qint64(256) * 1024 * 1024;
// The most a region announced by willRead may hold, kept for its bands.
constexpr qint64 kKeptBytes = qint64(64) * 1024 * 1024;
constexpr quint8 kAnimationFlag = 0x02;  // in a VP8X chunk's flags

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

bool isAnimated(QByteArrayView head)
{
    return head.size() >= 21 && head.sliced(12, 4) == "VP8X" && (quint8(head[20]) & kAnimationFlag);
}

class WebPImageSource final : public ImageSource {
public:
    WebPImageSource(std::unique_ptr<QFile> file, QByteArrayView bytes, const WebPBitstreamFeatures& features)
        : file_(std::move(file)), bytes_(bytes), size_(features.width, features.height),
          transparent_(features.has_alpha != 0), decoderBytes_(decoderBytes(features))
    {
    }

    [[nodiscard]] QSize size() const override { return size_; }
    // As Qt's reader gives it: 32-bit ARGB with alpha, else 24-bit RGB.
    [[nodiscard]] int bitDepth() const override { return transparent_ ? 32 : 24; }
    [[nodiscard]] bool mayBeTransparent() const override { return transparent_; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;
    void willRead(QRect region) override { hint_ = region & QRect(QPoint(0, 0), size_); }

private:
    // `rect` and a margin around it, as `decoded` says.
    QImage decode(QRect rect, QRect* decoded);
    QImage fail(const QString& why)
    {
        error_ = why;
        return {};
    }

    std::unique_ptr<QFile> file_;  // mapped from the header on
    QByteArrayView bytes_;
    QSize size_;
    bool transparent_;
    qint64 decoderBytes_;
    QString error_;
    QRect hint_;
    QImage region_;  // decoded for readRectInto
    QRect regionRect_;
};

// `rect` of the picture, premultiplied, within the rectangle `decoded`.
// libwebp moves a crop's left and top down to even values, so the
// even-aligned rectangle is asked for and the extra columns and rows are left
// to the caller; a lossy crop upsamples its chroma from its own edge, so a
// margin of one chroma sample keeps the part's pixels as a whole decode gives
// them.
QImage WebPImageSource::decode(QRect rect, QRect* decoded)
{
    constexpr int kMargin = 2;
    const QRect aligned = QRect(QPoint((rect.left() & ~1) - kMargin, (rect.top() & ~1) - kMargin),
                                rect.bottomRight() + QPoint(kMargin, kMargin)) &
                          QRect(QPoint(0, 0), size_);
    if (decoderBytes_ + qint64(aligned.width()) * aligned.height() * 4 > kDecodeLimitBytes)
        return fail(QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
                        .arg(size_.width())
                        .arg(size_.height())
                        .arg(kDecodeLimitBytes / (1024 * 1024)));
    QImage image(aligned.size(), imageFormat);
    if (image.isNull())
        return fail(QStringLiteral("Not enough memory for a %1 x %2 picture").arg(rect.width()).arg(rect.height()));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return fail(QStringLiteral("Cannot start the WebP decoder"));
    config.options.use_cropping = 1;
    config.options.crop_left = aligned.left();
    config.options.crop_top = aligned.top();
    config.options.crop_width = aligned.width();
    config.options.crop_height = aligned.height();
    // Straight BGRA, premultiplied below as Qt rounds it.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status =
        WebPDecode(reinterpret_cast<const uint8_t*>(bytes_.data()), size_t(bytes_.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return fail(QStringLiteral("Cannot decode the WebP picture (libwebp status %1)").arg(int(status)));
    if (transparent_) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qPremultiply(line[x]);
        }
    }
    addDibWork(quint64(aligned.width()) * quint64(aligned.height()));
    error_.clear();
    *decoded = aligned;
    return image;
}

QImage WebPImageSource::readScaledPart(QSize scaled, QRect part)
{
    // The window is decoded at once, then handed to the scaler row by row.
    return scaledPart(size_, scaled, part, &error_, [this](QRect window, const RowSink& sink) {
        QRect decoded;
        const QImage source = decode(window, &decoded);
        if (source.isNull())
            return false;
        const QPoint at = window.topLeft() - decoded.topLeft();
        for (int y = 0; y < window.height(); ++y)
            sink(window.top() + y, reinterpret_cast<const quint32*>(source.constScanLine(at.y() + y)) + at.x());
        return true;
    });
}

bool WebPImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size_);
    if (clipped.isEmpty()) {
        (void)fail(QStringLiteral("The rectangle lies outside the picture"));
        return false;
    }
    if (region_.isNull() || !regionRect_.contains(clipped)) {
        // The part about to be read in bands, decoded once: libwebp decodes
        // every row above a crop again for each band.
        const bool keepsHint = hint_.contains(clipped) && qint64(hint_.width()) * hint_.height() * 4 <= kKeptBytes;
        const QRect wanted = keepsHint ? hint_ : clipped;
        region_ = QImage();
        region_ = decode(wanted, &regionRect_);
        if (region_.isNull())
            return false;
    }
    copyInto(region_, clipped.translated(-regionRect_.topLeft()), image);
    return !image.isNull();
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
    const QByteArrayView bytes(mapped, length);
    WebPBitstreamFeatures features;
    const VP8StatusCode status =
        WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()), &features);
    if (status != VP8_STATUS_OK)
        return Unexpected(QStringLiteral("Cannot read the WebP picture's header (libwebp status %1)").arg(int(status)));
    if (features.has_animation)
        return Unexpected(QStringLiteral("An animated WebP picture is read by another reader"));
    if (features.width <= 0 || features.height <= 0)
        return Unexpected(QStringLiteral("The WebP picture has no pixels"));
    return OpenedImage(std::make_unique<WebPImageSource>(std::move(file), bytes, features));
}

}  // namespace

ImageFormatKind webpImageKind()
{
    return {[](const QString&, QByteArrayView head) { return isWebP(head) && !isAnimated(head); }, openWebP, true};
}
