// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "webpseeds.h"

#include "tests/platform/image/independentdecode.h"

#include <QDir>
#include <QFile>

#include <webp/encode.h>

namespace {

// Writes a small set of WebP files to a directory. Two graded pictures are encoded by libwebp, and
// four of the files are those bytes as they come. The animation and the oversized picture are made
// from encoded stills by wrapping or patching their bytes, with the container fields put together
// here in little-endian order. A failed encoding or write ends the program through qFatal.
QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

QByteArray chunk(const char* type, const QByteArray& payload)
{
    QByteArray out = QByteArray(type, 4) + le(quint32(payload.size()), 4) + payload;
    // Chunks start at even offsets, so an odd payload gets a zero byte that its size field does
    // not count: 5 bytes make a chunk of 8 + 5 + 1 = 14.
    if (payload.size() % 2)
        out.append('\0');
    return out;
}

QByteArray riff(const QByteArray& chunks)
{
    // The size leaves out the first eight bytes: 20 bytes of chunks give 24, in a file of 32.
    return "RIFF" + le(quint32(4 + chunks.size()), 4) + "WEBP" + chunks;
}

// `image` encoded by libwebp, lossless or at quality 75.
QByteArray encode(const QImage& image, bool lossless)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    uint8_t* output = nullptr;
    const auto* pixels = argb.constBits();
    const int stride = int(argb.bytesPerLine());
    const size_t size = lossless ? WebPEncodeLosslessBGRA(pixels, argb.width(), argb.height(), stride, &output)
                                 : WebPEncodeBGRA(pixels, argb.width(), argb.height(), stride, 75, &output);
    if (size == 0)
        qFatal("cannot encode a WebP seed");
    QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(size));
    WebPFree(output);
    return bytes;
}

// An animation on a `canvas`: the first frame `still`'s picture at
// `offset` (even), the second one the same at the origin.
QByteArray animation(const QByteArray& still, QSize frame, QSize canvas, QPoint offset)
{
    const QByteArray image = still.mid(12);  // the still's chunks after the RIFF header
    const auto frameChunk = [&](QPoint at) {
        // Offsets are stored halved and sizes less one: a 37 x 21 frame at (8, 6) is written as 4,
        // 3, 36, 20. An odd offset would lose its last pixel.
        return chunk("ANMF", le(quint32(at.x() / 2), 3) + le(quint32(at.y() / 2), 3) +
                                 le(quint32(frame.width() - 1), 3) + le(quint32(frame.height() - 1), 3) + le(100, 3) +
                                 QByteArray(1, '\x02') + image);
    };
    const QByteArray header =
        chunk("VP8X", QByteArray(1, '\x12') + QByteArray(3, '\0') + le(quint32(canvas.width() - 1), 3) +
                          le(quint32(canvas.height() - 1), 3));
    return riff(header + chunk("ANIM", le(0, 4) + le(0, 2)) + frameChunk(offset) + frameChunk(QPoint(0, 0)));
}

// `lossless` with its header claiming `width` x `height`.
QByteArray claimed(QByteArray lossless, quint32 width, quint32 height)
{
    const qsizetype at = lossless.indexOf("VP8L") + 9;  // past the chunk header and the signature
    // Width and height less one take 14 bits each, so both must lie in 1 to 16384; 16384 fills its
    // field with ones.
    const quint32 bits = (width - 1) | (height - 1) << 14 | 1u << 28;
    // Four bytes replace four, so the chunk and RIFF sizes still hold.
    lossless.replace(at, 4, le(bits, 4));
    return lossless;
}

}  // namespace

void writeWebPSeeds(const QString& directory)
{
    const QDir dir(directory);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    };
    const QImage opaque = gradedPicture(QSize(37, 21), false);
    const QImage alpha = gradedPicture(QSize(37, 21), true);
    write(QStringLiteral("lossless.webp"), encode(alpha, true));
    write(QStringLiteral("losslessopaque.webp"), encode(opaque, true));
    write(QStringLiteral("lossy.webp"), encode(opaque, false));
    write(QStringLiteral("lossyalpha.webp"), encode(alpha, false));
    write(QStringLiteral("animated.webp"), animation(encode(alpha, true), alpha.size(), QSize(51, 29), QPoint(8, 6)));
    write(QStringLiteral("huge.webp"), claimed(encode(opaque, true), 16384, 16384));
}
