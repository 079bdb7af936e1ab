// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmaps (.BMP, .RLE, .DIB, recognised by content) through Kelvo's own reader.

#include "platform/dib/dibformat.h"
#include "platform/dib/dibreader.h"
#include "platform/image/imageformats.h"

namespace {

// Hands each request on to one DibReader, which holds the open file and the error. The constructor
// cannot report failure, so openBitmap checks isValid() before it gives the source out.
class DibImageSource final : public ImageSource {
public:
    explicit DibImageSource(const QString& path) : reader_(path) {}

    [[nodiscard]] bool isValid() const { return reader_.isValid(); }
    [[nodiscard]] QSize size() const override { return reader_.size(); }
    [[nodiscard]] int bitDepth() const override { return reader_.header().bitCount; }
    // Run-length data can skip pixels and leave them undrawn. Other compressions answer false,
    // whatever their bit depth.
    [[nodiscard]] bool mayBeTransparent() const override
    {
        return reader_.header().compression == DibRle8 || reader_.header().compression == DibRle4;
    }
    [[nodiscard]] QString errorString() const override { return reader_.errorString(); }
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part) override
    {
        return reader_.readScaledPart(scaled, part);
    }
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image) override { return reader_.readRectInto(rect, image); }

private:
    DibReader reader_;
};

// The reader's images are passed on without conversion, so the two formats must be the same.
static_assert(ImageSource::imageFormat == DibReader::imageFormat);

OpenedImage openBitmap(const QString& path)
{
    auto source = std::make_unique<DibImageSource>(path);
    if (!source->isValid())
        return Unexpected(source->errorString());
    return OpenedImage(std::move(source));
}

}  // namespace

// Goes by the first bytes alone; the path is ignored, so a misnamed bitmap is still recognised.
ImageFormatKind bitmapImageKind()
{
    return {[](const QString&, QByteArrayView head) { return looksLikeDib(head); }, openBitmap, false, "BMP RLE DIB",
            "image/bmp image/x-bmp"};
}
