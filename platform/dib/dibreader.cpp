// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibreader.h"

#include "platform/dib/dibfile.h"
#include "platform/dib/dibformat.h"
#include "platform/dib/dibpixels.h"
#include "platform/dib/dibrows.h"
#include "platform/dib/dibscaler.h"
#include "platform/dib/dibwork.h"

#include <algorithm>
#include <optional>

namespace {

// No decode makes an image of more than 2^28 pixels (1 GB): a few bytes of RLE
// data can claim any size, so the claim alone must not decide the allocation.
constexpr qint64 kMaxPixels = qint64(1) << 28;
// The scaler keeps one source row and sums columns in 32 bits.
constexpr qint64 kMaxScaledWidth = qint64(1) << 24;

constexpr QImage::Format kFormat = DibReader::imageFormat;

// Puts the rows of a window of the picture into an image of the window's size.
class ImageSink final : public DibRowSink {
public:
    ImageSink(QImage& image, int top, const DibPixelConverter& pixels) : image_(image), top_(top), pixels_(pixels) {}

    void row(int y, const DibRow& row) override
    {
        auto* out = reinterpret_cast<quint32*>(image_.scanLine(y - top_));
        if (row.argb) {
            std::copy(row.argb + row.from, row.argb + row.to, out + row.from);
            addDibWork(quint64(row.to - row.from));
        } else {
            pixels_.convert(row.stored, row.phase, image_.width(), out);
            addDibWork(quint64(image_.width()));
        }
    }

private:
    QImage& image_;
    const int top_;
    const DibPixelConverter& pixels_;
};

}  // namespace

struct DibReader::Impl {
    DibFile file;
    DibFormat format;
    std::optional<DibPixelConverter> pixels;
    DibRleIndex rleIndex;
    QString error;

    QImage fail(const QString& why)
    {
        error = why;
        return {};
    }
    // An image of `size` for the sinks to fill, or null with the reason set.
    QImage allocate(QSize size);
    // `image` made ready for the sinks to fill at `size`: kept, cleared where
    // RLE data may skip pixels, when it already has that size and the
    // reader's format, else replaced. False with the reason set.
    bool prepare(QImage& image, QSize size);
    bool decode(const QRect& window, DibRowSink& sink);
};

QImage DibReader::Impl::allocate(QSize size)
{
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return fail(QStringLiteral("A %1 x %2 image is too large to decode (the limit is %3 pixels)")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kMaxPixels));
    QImage image(size, kFormat);
    if (image.isNull())
        return fail(QStringLiteral("Not enough memory for a %1 x %2 image").arg(size.width()).arg(size.height()));
    // Stored pixels cover every output pixel; RLE data need not.
    if (format.isRle())
        image.fill(0);
    return image;
}

bool DibReader::Impl::prepare(QImage& image, QSize size)
{
    if (image.size() != size || image.format() != kFormat) {
        image = allocate(size);
        return !image.isNull();
    }
    if (format.isRle())
        image.fill(0);
    return true;
}

bool DibReader::Impl::decode(const QRect& window, DibRowSink& sink)
{
    if (!readDibRows(file, format, window, sink, &error, &rleIndex))
        return false;
    error.clear();
    return true;
}

DibReader::DibReader(const QString& path) : d(std::make_unique<Impl>())
{
    if (d->file.open(path, &d->error) && readDibFormat(d->file, &d->format, &d->error))
        d->pixels.emplace(d->format);
}

DibReader::~DibReader() = default;

bool DibReader::isValid() const
{
    return d->pixels.has_value();
}

QString DibReader::errorString() const
{
    return d->error;
}

const DibHeader& DibReader::header() const
{
    return d->format.header;
}

QSize DibReader::size() const
{
    return isValid() ? QSize(d->format.header.width, d->format.header.height) : QSize();
}

QImage DibReader::read()
{
    return readRect(QRect(QPoint(0, 0), size()));
}

QImage DibReader::readScaled(QSize target)
{
    if (!isValid())
        return {};
    if (target.isEmpty())
        return d->fail(QStringLiteral("Cannot scale to an empty size"));
    if (size().width() > kMaxScaledWidth)
        return d->fail(QStringLiteral("A picture %1 pixels wide is too wide to scale").arg(size().width()));
    QImage image = d->allocate(target);
    if (image.isNull())
        return {};
    DibScaler scaler(size(), image, *d->pixels, dibRowsTopFirst(d->format));
    return d->decode(QRect(QPoint(0, 0), size()), scaler) ? image : QImage();
}

QImage DibReader::readScaledPart(QSize scaled, QRect part)
{
    if (!isValid())
        return {};
    if (scaled.isEmpty())
        return d->fail(QStringLiteral("Cannot scale to an empty size"));
    if (size().width() > kMaxScaledWidth || scaled.width() > kMaxScaledWidth || scaled.height() > kMaxScaledWidth)
        return d->fail(QStringLiteral("A picture %1 pixels wide is too wide to scale").arg(size().width()));
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    if (clipped.isEmpty())
        return d->fail(QStringLiteral("The part lies outside the scaled picture"));
    QImage image = d->allocate(clipped.size());
    if (image.isNull())
        return {};
    DibScaler scaler(size(), scaled, clipped, image, *d->pixels, dibRowsTopFirst(d->format));
    return d->decode(scaler.sourceWindow(), scaler) ? image : QImage();
}

QImage DibReader::readRect(QRect rect)
{
    QImage image;
    return readRectInto(rect, image) ? image : QImage();
}

bool DibReader::readRectInto(QRect rect, QImage& image)
{
    if (!isValid())
        return false;
    const QRect window = rect & QRect(QPoint(0, 0), size());
    if (window.isEmpty()) {
        (void)d->fail(QStringLiteral("The rectangle lies outside the picture"));
        return false;
    }
    if (!d->prepare(image, window.size()))
        return false;
    ImageSink sink(image, window.top(), *d->pixels);
    return d->decode(window, sink);
}
