// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the SVG reader as a file: the document check,
// then, for what it lets through, drawing a rectangle near a corner the
// input picks and a small scaled part. Besides crashes and leaks it checks
// that what is drawn has the size and format asked for. The check itself
// bounds the drawing's work (the elements drawn, <use> included) and never
// lets a document name another file.

#include "fuzzinput.h"

#include "platform/image/imageformats.h"

#include <algorithm>

namespace {

int byteAt(const QByteArray& bytes, qsizetype i)
{
    return i < bytes.size() ? int(uchar(bytes[i])) : 0;
}

void checkImage(const char* read, const QImage& image, QSize expected)
{
    if (image.isNull())
        return;
    if (image.format() != ImageSource::imageFormat || image.size() != expected)
        fuzzFailure(QStringLiteral("%1 gave format %2 at %3 x %4, not %5 x %6")
                        .arg(QLatin1String(read))
                        .arg(int(image.format()))
                        .arg(image.width())
                        .arg(image.height())
                        .arg(expected.width())
                        .arg(expected.height()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const OpenedImage opened = svgImageKind().open(fuzzFile(QStringLiteral("input.svg"), bytes));
    if (!opened)
        return 0;
    ImageSource& source = **opened;
    const QSize picture = source.size();

    // A small rectangle near the corner the input picks.
    const QSize rect(byteAt(bytes, 0) % 64 + 1, byteAt(bytes, 1) % 64 + 1);
    const int x = byteAt(bytes, 2) & 1 ? std::max(0, picture.width() - rect.width() / 2) : 0;
    const int y = byteAt(bytes, 2) & 2 ? std::max(0, picture.height() - rect.height() / 2) : 0;
    QImage image;
    const QRect asked(x, y, rect.width(), rect.height());
    if (source.readRectInto(asked, image))
        checkImage("readRectInto", image, (asked & QRect(QPoint(0, 0), picture)).size());

    // The preview's case: a small scaled picture, one part of it.
    const QSize scaled(std::min(picture.width(), 48), std::min(picture.height(), 32));
    const QRect part(scaled.width() / 3, 0, byteAt(bytes, 3) % 48 + 1, byteAt(bytes, 4) % 32 + 1);
    checkImage("readScaledPart", source.readScaledPart(scaled, part), (part & QRect(QPoint(0, 0), scaled)).size());
    return 0;
}
