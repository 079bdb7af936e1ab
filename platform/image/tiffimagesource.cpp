// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff, a strip or tile at a time: only those under the part
// wanted are decoded (libtiff's RGBA reader, which gives premultiplied
// pixels bottom-up), and a scaled part is summed into the scaled output as
// the rows go by (the bitmap reader's scaler). The first directory only.
// An ICC profile turns the rows into sRGB; CMYK with one is read as its raw
// samples, through it. A picture that turns its rows (the Orientation tag)
// is read in the stored rectangle that shows as the part asked, then turned.

#include "platform/dib/dibwork.h"
#include "platform/image/colourprofile.h"
#include "platform/image/copyinto.h"
#include "platform/image/imageformats.h"
#include "platform/image/orientation.h"
#include "platform/image/scaledpart.h"
#include "platform/interruption.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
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
    QSize size;  // as stored
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    bool transparent = false;
    bool tiled = false;
    QSize block;  // a tile, or a strip's width and rows
    int orientation = ORIENTATION_TOPLEFT;
    bool cmyk = false;  // 8-bit C, M, Y, K in one plane, no alpha
};

// The pixel libtiff gives (red in the low byte) as Kelvo's ARGB.
quint32 argbOf(quint32 abgr)
{
    return (abgr & 0xFF00FF00U) | (abgr & 0xFFU) << 16 | (abgr >> 16 & 0xFFU);
}

// A TIFF's associated alpha comes as the file stores it, and a colour above
// its alpha is no premultiplied pixel (composing it would overflow): such a
// colour is taken down to the alpha.
quint32 withinAlpha(quint32 argb)
{
    const quint32 alpha = argb >> 24;
    const auto channel = [&](int shift) { return std::min(argb >> shift & 0xFFU, alpha) << shift; };
    return (argb & 0xFF000000U) | channel(16) | channel(8) | channel(0);
}

class TiffImageSource final : public ImageSource {
public:
    TiffImageSource(TiffHandle tiff, std::unique_ptr<TiffComplaint> complaint, const TiffHeader& header,
                    std::optional<ColourTransform> colour)
        : complaint_(std::move(complaint)), tiff_(std::move(tiff)), header_(header), colour_(std::move(colour)),
          orientation_(exifTransformations(header.orientation)),
          asStored_(exifTransformations(header.orientation) == QImageIOHandler::TransformationNone)
    {
    }

    [[nodiscard]] QSize size() const override { return orientation_.swapped(header_.size); }
    [[nodiscard]] int bitDepth() const override { return header_.bitsPerSample * header_.samplesPerPixel; }
    [[nodiscard]] bool mayBeTransparent() const override { return header_.transparent; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;

private:
    bool decode(QRect window, const RowSink& sink);
    bool readStoredRectInto(QRect stored, QImage& image);
    const quint32* block(QPoint origin);
    [[nodiscard]] bool readRgba(QPoint origin);
    [[nodiscard]] bool readCmyk(QPoint origin);
    void toSrgb(quint32* argb, int width);
    [[nodiscard]] bool throughCmyk() const { return colour_ && header_.cmyk; }
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    std::unique_ptr<TiffComplaint> complaint_;  // outlives the handle that reports to it
    TiffHandle tiff_;
    TiffHeader header_;
    std::optional<ColourTransform> colour_;  // none: sRGB as stored
    Orientation orientation_;
    bool asStored_ = false;  // shown as stored: read straight into the caller's image
    QString error_;
    std::vector<quint32> raster_;  // the last block decoded
    std::vector<uchar> samples_;   // a block's raw CMYK
    std::vector<quint32> unpremultiplied_;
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
    const bool read = throughCmyk() ? readCmyk(origin) : readRgba(origin);
    if (!read || !complaint_->message.isEmpty()) {
        error_ = QStringLiteral("Cannot decode the TIFF picture: %1")
                     .arg(complaint_->message.isEmpty() ? QStringLiteral("a strip or tile is damaged")
                                                        : complaint_->message);
        return nullptr;
    }
    rasterOrigin_ = origin;
    addDibWork(quint64(raster_.size()));  // libtiff's work: the block decoded whole
    return raster_.data();
}

// Stopping at the first error: libtiff would otherwise go on over a strip
// it could not read and give what its buffer held.
bool TiffImageSource::readRgba(QPoint origin)
{
    return header_.tiled
               ? TIFFReadRGBATileExt(tiff_.get(), uint32_t(origin.x()), uint32_t(origin.y()), raster_.data(), 1) != 0
               : TIFFReadRGBAStripExt(tiff_.get(), uint32_t(origin.y()), raster_.data(), 1) != 0;
}

// The block's CMYK samples through the profile, laid out as the RGBA reader
// lays its pixels: bottom-up, a strip's own rows, a tile's whole height.
bool TiffImageSource::readCmyk(QPoint origin)
{
    TIFF* tiff = tiff_.get();
    const tmsize_t size = header_.tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const int width = header_.block.width();
    if (size <= 0 || size < tmsize_t(width) * 4)
        return false;
    samples_.resize(size_t(size));
    const tmsize_t read =
        header_.tiled
            ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, uint32_t(origin.x()), uint32_t(origin.y()), 0, 0),
                                  samples_.data(), size)
            : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, uint32_t(origin.y()), 0), samples_.data(), size);
    if (read < 0)
        return false;
    const int rows =
        header_.tiled ? header_.block.height() : std::min(header_.block.height(), header_.size.height() - origin.y());
    if (read < tmsize_t(rows) * width * 4)
        return false;
    for (int r = 0; r < rows; ++r) {
        quint32* out = raster_.data() + qsizetype(rows - 1 - r) * width;
        colour_->toArgb(samples_.data() + qsizetype(r) * width * 4, out, width);
        for (int x = 0; x < width; ++x)
            out[x] = argbOf(out[x]);  // its own inverse
    }
    return true;
}

// Premultiplied pixels through the profile, which takes them straight.
void TiffImageSource::toSrgb(quint32* argb, int width)
{
    if (header_.transparent) {
        unpremultiplied_.resize(size_t(width));
        for (int x = 0; x < width; ++x)
            unpremultiplied_[size_t(x)] = qUnpremultiply(argb[x]);
        colour_->argbToArgb(unpremultiplied_.data(), argb, width);
        for (int x = 0; x < width; ++x)
            argb[x] = qPremultiply(argb[x]);
        return;
    }
    unpremultiplied_.assign(argb, argb + width);
    colour_->argbToArgb(unpremultiplied_.data(), argb, width);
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
            if (decodeInterrupted())
                return fail(decodeInterruptedReason());
            const quint32* raster = block(QPoint(left, top));
            if (!raster)
                return false;
            const int from = std::max(left, window.left());
            const int to = std::min(left + blockWidth, window.right() + 1);
            for (int r = 0; r < rows; ++r) {
                const quint32* in = raster + qsizetype(skew - 1 - r) * blockWidth + (from - left);
                quint32* out = band_.data() + qsizetype(r) * window.width() + (from - window.left());
                for (int x = from; x < to; ++x)
                    *out++ = header_.transparent ? withinAlpha(argbOf(*in++)) : argbOf(*in++);
            }
        }
        // A band is turned into sRGB once, as it is decoded: a kept one is
        // already.
        for (int r = 0; !kept && colour_ && !throughCmyk() && r < rows; ++r)
            toSrgb(band_.data() + qsizetype(r) * window.width(), window.width());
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

// The stored part that shows as `part`, scaled, then turned to show.
QImage TiffImageSource::readScaledPart(QSize scaled, QRect part)
{
    const QSize storedScaled = orientation_.swapped(scaled);
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    const QRect stored = clipped.isEmpty() ? part : orientation_.storedRect(clipped, storedScaled);
    QImage image = scaledPart(header_.size, storedScaled, stored, &error_,
                              [this](QRect window, const RowSink& sink) { return decode(window, sink); });
    return image.isNull() ? image : orientation_.shown(std::move(image));
}

bool TiffImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size());
    if (clipped.isEmpty())
        return fail(QStringLiteral("The rectangle lies outside the picture"));
    if (asStored_)
        return readStoredRectInto(clipped, image);
    QImage decoded;
    if (!readStoredRectInto(orientation_.storedRect(clipped, header_.size), decoded))
        return false;
    const QImage shown = orientation_.shown(std::move(decoded));
    copyInto(shown, shown.rect(), image);
    return true;
}

// Rectangle `clipped` of the stored picture into `image`.
bool TiffImageSource::readStoredRectInto(QRect clipped, QImage& image)
{
    // Parts come in bands; a rectangle of more than the decode limit at
    // once is refused before its image is made.
    if (qint64(clipped.width()) * clipped.height() * 4 > qint64(kAllocationLimitBytes))
        return fail(QStringLiteral("A %1 x %2 rectangle is too large to decode at once (the limit is %3 MB)")
                        .arg(clipped.width())
                        .arg(clipped.height())
                        .arg(kAllocationLimitBytes >> 20));
    return readyForRect(clipped.size(), image, &error_) && decode(clipped, rowsInto(clipped, image));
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
    header.orientation = field<uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    header.cmyk = field<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == PHOTOMETRIC_SEPARATED &&
                  field<uint16_t>(tiff, TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK && header.bitsPerSample == 8 &&
                  header.samplesPerPixel == 4 &&
                  field<uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_CONTIG;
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
    if (TIFFRGBAImageOK(tiff, why) != 1)
        return Unexpected(QStringLiteral("Cannot decode the TIFF picture: %1").arg(QString::fromUtf8(why)));
    Q_UNUSED(complaint);
    return header;
}

// The picture's profile to sRGB; none without one, or when it is broken,
// of another colour space, or for CMYK that is not read raw, and the picture
// is drawn as stored (CMYK by libtiff's own formula), as Qt's reader draws it.
std::optional<ColourTransform> colourOf(TIFF* tiff, const TiffHeader& header)
{
    uint32_t length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) != 1 || !profile)
        return std::nullopt;
    const bool separated = field<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == PHOTOMETRIC_SEPARATED;
    if (separated && !header.cmyk)
        return std::nullopt;
    const bool grey = header.samplesPerPixel - (header.transparent ? 1 : 0) == 1;
    const ColourSamples samples = header.cmyk ? ColourSamples::Cmyk
                                  : grey      ? ColourSamples::Grey
                                              : ColourSamples::Argb32;
    auto transform =
        ColourTransform::fromIcc(QByteArrayView(static_cast<const char*>(profile), qsizetype(length)), samples);
    if (!transform)
        return std::nullopt;
    return std::move(*transform);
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
    std::optional<ColourTransform> colour = colourOf(tiff.get(), *header);
    // Kelvo turns the rows itself: libtiff's RGBA reader would flip them
    // within each strip or tile.
    (void)TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    return OpenedImage(
        std::make_unique<TiffImageSource>(std::move(tiff), std::move(complaint), *header, std::move(colour)));
}

}  // namespace

ImageFormatKind tiffImageKind()
{
    return {[](const QString&, QByteArrayView head) {
                return head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4));
            },
            openTiff, true, "TIF TIFF", "image/tiff"};
}
