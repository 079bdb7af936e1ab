// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture that is not a bitmap, through Qt's image plugins: PNG, JPEG,
// GIF (its first frame), WebP, TIFF and the others installed, recognised by
// content alone. Formats whose plugin decodes straight to a scaled size and
// a clipped part (JPEG) are decoded to just what is asked for; the others
// are decoded whole once and kept for the reads that follow.

#include "platform/handle.h"
#include "platform/image/copyinto.h"
#include "platform/image/imageformats.h"
#include "platform/image/orientation.h"
#include "platform/image/picturefilecheck.h"
#include "platform/interruption.h"

#include <QColorSpace>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

// A scaled picture larger than this is made again for each part, not kept.
constexpr qint64 kKeptScaledBytes = 32 * 1024 * 1024;

// A picture decodes to at most 256 MB, whatever its header claims: Qt's
// readers are held to that (their own default is less), and a larger part
// is refused before they are asked, with its reason.
constexpr int kDecodeLimitMegabytes = 256;

// Enough of a file to tell its format by.
constexpr qint64 kHeadBytes = 16;

void limitDecodes(QImageReader& reader)
{
    reader.setAllocationLimit(kDecodeLimitMegabytes);
}

// SVG draws at any size and is no picture of pixels; bitmaps are Kelvo's own.
bool isReadFormat(const QByteArray& format)
{
    return !format.isEmpty() && format != "svg" && format != "svgz" && format != "bmp";
}

// The formats most pictures come in, told by their first bytes as their own
// plugins tell them, so that no other plugin is loaded to be asked.
QByteArray formatOfHead(QByteArrayView head)
{
    const auto at = [&](qsizetype offset, QByteArrayView mark) { return head.sliced(offset).startsWith(mark); };
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xFF\xD8"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.size() >= 12 && head.startsWith("RIFF") && at(8, "WEBP"))
        return "webp";
    if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)))
        return "tiff";
    return {};
}

// The formats with no such mark (TGA, WBMP, icons and the like) are left to
// the plugins to tell from the file's content.
QByteArray formatByContent(QIODevice& file)
{
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

QByteArray formatByContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? formatByContent(file) : QByteArray();
}

// Whether a picture Qt decodes to `format` can hold a pixel that is not
// opaque: one with alpha, or a palette, which may give a colour for
// transparent. Unknown before decoding, it may.
bool mayHoldAlpha(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return true;
    default:
        return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    }
}

// The depth of the stored samples, as a bitmap's header would give it.
int depthOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
        return 24;
    case QImage::Format_ARGB32:
        return 32;
    default:
        break;
    }
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    if (pixel.bitsPerPixel() == 32 && pixel.alphaUsage() == QPixelFormat::IgnoresAlpha)
        return 24;
    return pixel.bitsPerPixel();
}

// The pixels of a picture of `whole` size that `part` of it scaled to
// `scaled` covers, widened to whole pixels.
QRect sourceOf(QRect part, QSize scaled, QSize whole)
{
    const auto span = [](qint64 from, qint64 length, qint64 scaledLength, qint64 wholeLength) {
        const qint64 first = from * wholeLength / scaledLength;
        const qint64 end = std::min(wholeLength, ((from + length) * wholeLength + scaledLength - 1) / scaledLength);
        return std::pair{int(first), int(std::max(end - first, qint64(1)))};
    };
    const auto [x, width] = span(part.left(), part.width(), scaled.width(), whole.width());
    const auto [y, height] = span(part.top(), part.height(), scaled.height(), whole.height());
    return {x, y, width, height};
}

class QtImageSource final : public ImageSource {
public:
    explicit QtImageSource(const QString& path);

    [[nodiscard]] QSize size() const override { return size_; }
    [[nodiscard]] int bitDepth() const override { return depth_; }
    [[nodiscard]] bool mayBeTransparent() const override { return transparent_; }
    [[nodiscard]] QString errorString() const override { return error_; }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override;
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override;
    void willRead(QRect region) override { hint_ = region & QRect(QPoint(0, 0), size_); }

private:
    // The stored `clip` of the picture, scaled to `scaled` when that is
    // valid, in display orientation, sRGB and imageFormat.
    QImage decode(QRect clip, QSize scaled = QSize());
    QImage fail(const QString& why)
    {
        error_ = why;
        return {};
    }
    // The open file, read again from its start.
    QIODevice* fromStart();
    void readHeader();

    QFile file_;  // opened once, for the header and every decode
    QByteArray format_;
    QSize stored_;
    QSize size_;
    int depth_ = 0;
    bool transparent_ = true;
    Orientation orientation_{QImageIOHandler::TransformationNone};
    bool scalesParts_ = false;  // the plugin decodes a clipped part to a scaled size itself
    bool clips_ = false;        // the plugin decodes a clipped part itself
    QString error_;
    QRect hint_;
    QImage region_;  // decoded for readRectInto, in display orientation
    QRect regionRect_;
    QImage scaled_;  // the whole picture as last scaled, when small enough to keep
};

QtImageSource::QtImageSource(const QString& path) : file_(path)
{
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot open the picture: %1").arg(file_.errorString());
        return;
    }
    format_ = formatOfHead(file_.peek(kHeadBytes));
    if (format_.isEmpty())
        format_ = formatByContent(file_);
    readHeader();
}

QIODevice* QtImageSource::fromStart()
{
    file_.seek(0);
    return &file_;
}

void QtImageSource::readHeader()
{
    QImageReader reader(fromStart(), format_);
    stored_ = reader.size();
    if (!stored_.isValid() || stored_.isEmpty()) {
        error_ = QStringLiteral("Cannot read the %1 picture's size: %2")
                     .arg(QString::fromLatin1(format_), reader.errorString());
        return;
    }
    orientation_ = Orientation(reader.transformation());
    const QImage::Format decoded = reader.imageFormat();
    scalesParts_ =
        reader.supportsOption(QImageIOHandler::ScaledSize) && reader.supportsOption(QImageIOHandler::ClipRect);
    clips_ = reader.supportsOption(QImageIOHandler::ClipRect);
    if (!holdsWholePicture(file_, format_)) {
        stored_ = QSize();
        error_ = QStringLiteral("The %1 picture is cut short").arg(QString::fromLatin1(format_));
        return;
    }
    size_ = orientation_.swapped(stored_);
    depth_ = depthOf(decoded);
    if (depth_ == 0)
        depth_ = headerDepth(file_, format_).value_or(0);
    // A header that tells its depth but no format tells 24 bits only for
    // pictures with no alpha (WebP's).
    transparent_ = decoded == QImage::Format_Invalid ? depth_ != 24 : mayHoldAlpha(decoded);
    if (transparent_ && format_ == "png" && decoded == QImage::Format_Indexed8)
        transparent_ = pngHasTransparentColour(file_);
    if (format_ == "gif")
        transparent_ = gifMayBeTransparent(file_);
}

QImage QtImageSource::decode(QRect clip, QSize scaled)
{
    const QSize decoded = scaled.isValid() ? scaled : clip.size();
    if (qint64(decoded.width()) * decoded.height() * 4 > qint64(kDecodeLimitMegabytes) * 1024 * 1024)
        return fail(QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
                        .arg(decoded.width())
                        .arg(decoded.height())
                        .arg(kDecodeLimitMegabytes));
    const bool clipped = clip != QRect(QPoint(0, 0), stored_);
    // A plugin's decode cannot be stopped: it runs aside with the conversions,
    // on a descriptor of its own (no second open), so that the end of the
    // program need not wait for it.
    const auto fd = std::make_shared<FileDescriptor>(::dup(file_.handle()));
    Result<QImage> read = runInterruptibly<QImage>([fd, format = format_, clip, clipped, scaled] {
        QFile device;
        if (!device.open(fd->get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !device.seek(0))
            return Result<QImage>(Unexpected(device.errorString()));
        QImageReader reader(&device, format);
        limitDecodes(reader);
        reader.setAutoTransform(false);
        if (clipped)
            reader.setClipRect(clip);
        if (scaled.isValid())
            reader.setScaledSize(scaled);
        QImage image = reader.read();
        if (image.isNull())
            return Result<QImage>(Unexpected(reader.errorString()));
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
            image.convertToColorSpace(QColorSpace::SRgb);
        image.convertTo(imageFormat);
        return Result<QImage>(std::move(image));
    });
    if (!read)
        return fail(QStringLiteral("Cannot decode the %1 picture: %2").arg(QString::fromLatin1(format_), read.error()));
    error_.clear();
    return orientation_.shown(std::move(*read));
}

QImage QtImageSource::readScaledPart(QSize scaled, QRect part)
{
    if (scaled.isEmpty())
        return fail(QStringLiteral("Cannot scale to an empty size"));
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    if (clipped.isEmpty())
        return fail(QStringLiteral("The part lies outside the scaled picture"));
    const QSize storedScaled = orientation_.swapped(scaled);
    if (scalesParts_) {
        // The stored pixels under the part, decoded straight to the part's
        // size: the plugin stops after the part's last row.
        const QRect storedPart = orientation_.storedRect(clipped, storedScaled);
        return decode(sourceOf(storedPart, storedScaled, stored_), storedPart.size());
    }
    if (scaled_.size() != scaled) {
        const QImage whole = decode(QRect(QPoint(0, 0), stored_));
        if (whole.isNull())
            return {};
        QImage image = whole.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.sizeInBytes() > kKeptScaledBytes)
            return image.copy(clipped);
        scaled_ = std::move(image);
    }
    return scaled_.copy(clipped);
}

bool QtImageSource::readRectInto(QRect rect, QImage& image)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), size_);
    if (clipped.isEmpty()) {
        (void)fail(QStringLiteral("The rectangle lies outside the picture"));
        return false;
    }
    if (region_.isNull() || !regionRect_.contains(clipped)) {
        // One decode for all the reads to come. Where the plugin clips, the
        // part they lie in (the part on screen); else the whole picture,
        // kept as it is: cutting the part out of it would only add the
        // part's copy to the peak.
        const QRect whole(QPoint(0, 0), size_);
        const QRect wanted = !clips_ ? whole : hint_.contains(clipped) ? hint_ : clipped;
        region_ = QImage();
        QImage decoded = decode(orientation_.storedRect(wanted, stored_));
        if (decoded.size() != wanted.size()) {
            if (!decoded.isNull())
                (void)fail(QStringLiteral("The picture decoded at another size than its header gives"));
            return false;
        }
        region_ = std::move(decoded);
        regionRect_ = wanted;
    }
    copyInto(region_, clipped.translated(-regionRect_.topLeft()), image);
    return true;
}

OpenedImage openQtImage(const QString& path)
{
    auto source = std::make_unique<QtImageSource>(path);
    if (!source->size().isValid())  // given only once the file opened as a whole picture
        return Unexpected(source->errorString());
    return OpenedImage(std::move(source));
}

}  // namespace

ImageFormatKind qtImageKind()
{
    const auto claims = [](const QString& path, QByteArrayView head) {
        const QByteArray format = formatOfHead(head);
        return format.isEmpty() ? isReadFormat(formatByContent(path)) : isReadFormat(format);
    };
    return {claims, openQtImage, true, "GIF", "image/gif"};
}
