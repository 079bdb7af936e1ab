#include "platform/imagesource.h"

#include "platform/filesystem.h"
#include "platform/imageformats.h"

#include <array>

namespace {

// Enough of a file to tell its kind.
constexpr int kHeadBytes = 64;

// First match wins: bitmaps are Kelvo's own, before any plugin sees them.
std::array<ImageFormatKind, 2> kinds()
{
    return {bitmapImageKind(), qtImageKind()};
}

// The kind that claims `path`; a file nobody claims is the bitmap reader's,
// which then says why it is no picture.
ImageFormatKind kindOf(const QString& path)
{
    const FileContents head = readFileStart(path, kHeadBytes);
    for (const ImageFormatKind& kind : kinds()) {
        if (head.status == ReadStatus::Ok && kind.claims(path, head.bytes))
            return kind;
    }
    return bitmapImageKind();
}

}  // namespace

OpenedImage openImageSource(const QString& path)
{
    return kindOf(path).open(path);
}

std::optional<PictureHeader> readPictureHeader(const QString& path)
{
    const ImageFormatKind kind = kindOf(path);
    if (!kind.hasOwnHeader)
        return std::nullopt;
    const OpenedImage image = kind.open(path);
    if (!image.source)
        return std::nullopt;
    return PictureHeader{image.source->size().width(), image.source->size().height(), image.source->bitDepth()};
}
