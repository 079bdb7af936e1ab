// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff, a strip or tile at a time: only those under the part
// wanted are decoded (libtiff's RGBA reader, which gives premultiplied
// pixels bottom-up), and a scaled part is summed into the scaled output as
// the rows go by (the bitmap reader's scaler). The first directory only.
// TIFFs that turn their rows (the Orientation tag), carry a colour profile
// or store CMYK are left to the Qt path, which converts them.

#include "platform/dib/dibwork.h"
#include "platform/image/imageformats.h"
#include "platform/image/scaledpart.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// No strip or tile, nor a band of tiles, is decoded into more than this.
constexpr qint64 kBlockLimitBytes = 64 * 1024 * 1024;
// Nor does libtiff allocate more than this at once.
constexpr tmsize_t kAllocationLimitBytes = 256 * 1024 * 1024;
// The most pixels a header may declare.
constexpr qint64 kPixelLimit = qint64(1) << 32;

// libtiff's complaints about one file, kept as its reason.
struct TiffComplaint {
    QString message;
};

int complain(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    auto* complaint = static_cast<TiffComplaint*>(user);
    if (complaint->message.isEmpty())
        complaint->message = QString::fromUtf8(text);
    return 1;
}

int ignore(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct TiffHeader {
    QSize size;
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    bool transparent = false;
    bool tiled = false;
    QSize block;         // a tile, or a strip's width and rows
    bool forQt = false;  // turned, profiled or CMYK
};

// The pixel libtiff gives (red in the low byte) as Kelvo's ARGB.
quint32 argbOf(quint32 abgr)
{
    return (abgr & 0xFF00FF00U) | (abgr & 0xFFU) << 16 | (abgr >> 16 & 0xFFU);
}

class TiffImageSource final : public ImageSource {
public:
    TiffImageSource(TiffHandle tiff, std::unique_ptr<TiffComplaint> complaint, const TiffHeader& header)
        : complaint_(std::move(complaint)), tiff_(std::move(tiff)), header_(header)
    {
    }

    [[nodiscard]] QSize size() const override { return header_.size; }
    [[nodiscard]] int bitDepth() const override { return header_.bitsPerSample * header_.samplesPerPixel; }
    [[nodiscard]] bool mayBeTransparent() const override { return header_.transparent; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;

private:
    bool decode(QRect window, const RowSink& sink);
    const quint32* block(QPoint origin);
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    std::unique_ptr<TiffComplaint> complaint_;  // outlives the handle that reports to it
    TiffHandle tiff_;
    TiffHeader header_;
    QString error_;
    std::vector<quint32> raster_;  // the last block decoded
    QPoint rasterOrigin_{-1, -1};
    std::vector<quint32> band_;
    // Where band_'s blocks lie: the next band of the same columns within
    // them is cut from it, not decoded again.
    int bandTop_ = -1;
    QRect bandColumns_;
};

// The strip or tile whose top left is `origin`, bottom-up as libtiff gives
// it; the last one is kept for the next band through it.
const quint32* TiffImageSource::block(QPoint origin)
{
    if (origin == rasterOrigin_)
        return raster_.data();
    rasterOrigin_ = QPoint(-1, -1);
    raster_.resize(size_t(header_.block.width()) * size_t(header_.block.height()));
    complaint_->message.clear();
    // Stopping at the first error: libtiff would otherwise go on over a
    // strip it could not read and give what its buffer held.
    const int read =
        header_.tiled ? TIFFReadRGBATileExt(tiff_.get(), uint32_t(origin.x()), uint32_t(origin.y()), raster_.data(), 1)
                      : TIFFReadRGBAStripExt(tiff_.get(), uint32_t(origin.y()), raster_.data(), 1);
    if (!read || !complaint_->message.isEmpty()) {
        error_ = QStringLiteral("Cannot decode the TIFF picture: %1")
                     .arg(complaint_->message.isEmpty() ? QStringLiteral("a strip or tile is damaged")
                                                        : complaint_->message);
        return nullptr;
    }
    rasterOrigin_ = origin;
    return raster_.data();
}

bool TiffImageSource::decode(QRect window, const RowSink& sink)
{
    const int blockWidth = header_.block.width();
    const int blockHeight = header_.block.height();
    if (qint64(window.width()) * blockHeight * 4 > kBlockLimitBytes)
        return fail(QStringLiteral("A TIFF picture %1 pixels wide has strips or tiles too large to decode")
                        .arg(header_.size.width()));
    const bool sameColumns = window.left() == bandColumns_.left() && window.width() == bandColumns_.width();
    band_.resize(size_t(window.width()) * size_t(blockHeight));
    for (int top = window.top() / blockHeight * blockHeight; top <= window.bottom(); top += blockHeight) {
        // Rows libtiff holds in this band, the last band perhaps fewer.
        const int rows = std::min(blockHeight, header_.size.height() - top);
        const int skew = header_.tiled ? blockHeight : rows;
        const int firstLeft = header_.tiled ? window.left() / blockWidth * blockWidth : 0;
        const bool kept = sameColumns && top == bandTop_;
        bandTop_ = -1;
        for (int left = firstLeft; !kept && left <= window.right(); left += blockWidth) {
            const quint32* raster = block(QPoint(left, top));
            if (!raster)
                return false;
            const int from = std::max(left, window.left());
            const int to = std::min(left + blockWidth, window.right() + 1);
            for (int r = 0; r < rows; ++r) {
                const quint32* in = raster + qsizetype(skew - 1 - r) * blockWidth + (from - left);
                quint32* out = band_.data() + qsizetype(r) * window.width() + (from - window.left());
                for (int x = from; x < to; ++x)
                    *out++ = argbOf(*in++);
            }
        }
        bandTop_ = top;
        bandColumns_ = window;
        for (int y = std::max(top, window.top()), last = std::min(top + rows - 1, window.bottom()); y <= last; ++y) {
            addDibWork(quint64(window.width()));
            sink(y, band_.data() + qsizetype(y - top) * window.width());
        }
    }
    error_.clear();
    return true;
}

QImage TiffImageSource::readScaledPart(QSize scaled, QRect part)
{
    return scaledPart(size(), scaled, part, &error_,
                      [this](QRect window, const RowSink& sink) { return decode(window, sink); });
}

bool TiffImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size());
    if (clipped.isEmpty())
        return fail(QStringLiteral("The rectangle lies outside the picture"));
    // Parts come in bands; a rectangle of more than the decode limit at
    // once is refused before its image is made.
    if (qint64(clipped.width()) * clipped.height() * 4 > qint64(kAllocationLimitBytes))
        return fail(QStringLiteral("A %1 x %2 rectangle is too large to decode at once (the limit is %3 MB)")
                        .arg(clipped.width())
                        .arg(clipped.height())
                        .arg(kAllocationLimitBytes >> 20));
    if (image.size() != clipped.size() || image.format() != imageFormat)
        image = QImage(clipped.size(), imageFormat);
    if (image.isNull())
        return fail(
            QStringLiteral("Not enough memory for a %1 x %2 picture").arg(clipped.width()).arg(clipped.height()));
    const size_t bytes = size_t(clipped.width()) * 4;
    return decode(clipped,
                  [&](int y, const quint32* argb) { std::memcpy(image.scanLine(y - clipped.top()), argb, bytes); });
}

TiffHandle openHandle(const QString& path, TiffComplaint* complaint)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kAllocationLimitBytes);
    TIFFOpenOptionsSetErrorHandlerExtR(options, complain, complaint);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignore, nullptr);
    // No memory mapping: a file cut short while mapped would end the program.
    TiffHandle tiff(TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

template <typename T> T field(TIFF* tiff, ttag_t tag, T otherwise)
{
    T value = otherwise;
    if (TIFFGetFieldDefaulted(tiff, tag, &value) != 1)
        return otherwise;
    return value;
}

// The header's fields, or why they are no picture Kelvo decodes in parts.
Result<TiffHeader> readHeader(TIFF* tiff, TiffComplaint& complaint)
{
    TiffHeader header;
    const auto width = field<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
    const auto height = field<uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0);
    if (width == 0 || height == 0 || width > uint32_t(INT_MAX / 2) || height > uint32_t(INT_MAX / 2))
        return Unexpected(
            QStringLiteral("The TIFF picture declares no size Kelvo reads (%1 x %2)").arg(width).arg(height));
    if (qint64(width) * height > kPixelLimit)
        return Unexpected(QStringLiteral("A %1 x %2 TIFF picture is too large to decode").arg(width).arg(height));
    header.size = QSize(int(width), int(height));
    header.bitsPerSample = field<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    header.samplesPerPixel = field<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    header.transparent = TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) == 1 && extras > 0;
    uint32_t profileLength = 0;
    void* profile = nullptr;
    header.forQt = field<uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) != ORIENTATION_TOPLEFT ||
                   field<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == PHOTOMETRIC_SEPARATED ||
                   TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) == 1;
    header.tiled = TIFFIsTiled(tiff) != 0;
    if (header.tiled)
        header.block =
            QSize(int(field<uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0)), int(field<uint32_t>(tiff, TIFFTAG_TILELENGTH, 0)));
    else
        header.block = QSize(int(width), int(std::min(field<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, height), height)));
    if (header.block.width() <= 0 || header.block.height() <= 0 ||
        qint64(header.block.width()) * header.block.height() * 4 > kBlockLimitBytes)
        return Unexpected(QStringLiteral("The TIFF picture's strips or tiles are too large to decode"));
    char why[1024] = {};
    if (!header.forQt && TIFFRGBAImageOK(tiff, why) != 1)
        return Unexpected(QStringLiteral("Cannot decode the TIFF picture: %1").arg(QString::fromUtf8(why)));
    Q_UNUSED(complaint);
    return header;
}

OpenedImage openTiff(const QString& path)
{
    auto complaint = std::make_unique<TiffComplaint>();
    TiffHandle tiff = openHandle(path, complaint.get());
    if (!tiff)
        return Unexpected(
            QStringLiteral("Cannot open the TIFF picture: %1")
                .arg(complaint->message.isEmpty() ? QStringLiteral("not a TIFF file") : complaint->message));
    const Result<TiffHeader> header = readHeader(tiff.get(), *complaint);
    if (!header)
        return Unexpected(header.error());
    if (header->forQt)
        return qtImageKind().open(path);
    return OpenedImage(std::make_unique<TiffImageSource>(std::move(tiff), std::move(complaint), *header));
}

}  // namespace

ImageFormatKind tiffImageKind()
{
    return {[](const QString&, QByteArrayView head) {
                return head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4));
            },
            openTiff, true};
}
