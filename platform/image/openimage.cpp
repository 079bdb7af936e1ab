// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/openimage.h"

#include "platform/filesystem.h"
#include "platform/image/imageformats.h"

#include <array>

namespace {

// Enough of a file to tell its kind, a PNG's chunks before its pixels included.
constexpr int kHeadBytes = 4096;

// First match wins: bitmaps are Kelvo's own, before any plugin sees them.
auto kinds()
{
    return std::to_array<ImageFormatKind>({
        bitmapImageKind(),
        pngImageKind(),
        jpegImageKind(),
        tiffImageKind(),
        webpImageKind(),
        svgImageKind(),
        heifImageKind(),
        jxlImageKind(),
        qtImageKind(),
    });
}

// The kind that claims the file whose first bytes are `head`; a file nobody
// claims is the bitmap reader's, which then says why it is no picture.
ImageFormatKind kindOf(const QString& path, QByteArrayView head)
{
    for (const ImageFormatKind& kind : kinds()) {
        if (kind.claims(path, head))
            return kind;
    }
    return bitmapImageKind();
}

}  // namespace

// A file that cannot be read says why here, and no reader opens it again to
// find out.
OpenedPicture openPicture(const QString& path)
{
    const FileContents head = readFileStart(path, kHeadBytes);
    if (head.status != ReadStatus::Ok)
        return {Unexpected(head.reason), std::nullopt};
    const ImageFormatKind kind = kindOf(path, head.bytes);
    OpenedPicture picture{kind.open(path), std::nullopt};
    if (kind.hasOwnHeader && picture.image) {
        const ImageSource& source = **picture.image;
        picture.header = PictureHeader{source.size().width(), source.size().height(), source.bitDepth()};
    }
    return picture;
}

PictureFileTypes pictureFileTypes()
{
    PictureFileTypes types;
    const auto words = [](const char* text) { return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts); };
    for (const ImageFormatKind& kind : kinds()) {
        types.extensions += words(kind.extensions);
        types.mediaTypes += words(kind.mediaTypes);
    }
    types.mediaTypes.removeDuplicates();
    return types;
}

OpenedImage openImageSource(const QString& path)
{
    return std::move(openPicture(path).image);
}

std::optional<PictureHeader> readPictureHeader(const QString& path)
{
    return openPicture(path).header;
}
