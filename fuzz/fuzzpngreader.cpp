// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the PNG reader as a file and reads it the ways
// the program does: bands going down a rectangle, a rectangle near a corner
// the input picks, and a part of the picture scaled far up or down. Besides
// crashes and leaks it checks that Kelvo's own work on the rows (premultiplying,
// copying, summing) costs no more than the output and the rows of the part,
// whatever size the file claims. libpng's inflating is bounded by the file.

#include "fuzzinput.h"

#include "platform/dib/dibwork.h"
#include "platform/image/imageformats.h"

#include <algorithm>

namespace {

int byteAt(const QByteArray& bytes, qsizetype i)
{
    return i < bytes.size() ? int(uchar(bytes[i])) : 0;
}

// Kelvo's work for a read of `area` pixels of output from `window` of the
// picture stays within a few units a pixel of the two.
void checkWork(const char* read, quint64 work, QSize output, QRect window)
{
    const quint64 bound = 16 * (quint64(output.width()) * quint64(output.height()) +
                                quint64(window.width()) * quint64(window.height()) + quint64(window.width())) +
                          4096;
    if (work > bound)
        fuzzFailure(QStringLiteral("%1 cost %2 units of work, bound %3").arg(QLatin1String(read)).arg(work).arg(bound));
}

void checkImage(const char* read, const QImage& image)
{
    if (!image.isNull() && image.format() != ImageSource::imageFormat)
        fuzzFailure(QStringLiteral("%1 gave format %2").arg(QLatin1String(read)).arg(int(image.format())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const OpenedImage opened = pngImageKind().open(fuzzFile(QStringLiteral("input.png"), bytes));
    if (!opened)
        return 0;
    ImageSource& source = **opened;
    const QSize picture = source.size();

    // Two bands down a rectangle near the corner the input picks.
    const QSize rect(byteAt(bytes, 20) + 1, byteAt(bytes, 21) + 1);
    const int x = byteAt(bytes, 22) & 1 ? std::max(0, picture.width() - rect.width() / 2) : 0;
    const int y = byteAt(bytes, 22) & 2 ? std::max(0, picture.height() - rect.height() / 2) : 0;
    for (const QRect band : {QRect(x, y, rect.width(), rect.height() / 2 + 1),
                             QRect(x, y + rect.height() / 2 + 1, rect.width(), rect.height() / 2 + 1)}) {
        const quint64 before = dibWorkDone();
        QImage image;
        if (source.readRectInto(band, image))
            checkImage("readRectInto", image);
        const QRect clipped = band & QRect(QPoint(0, 0), picture);
        checkWork("readRectInto", dibWorkDone() - before, clipped.size(), clipped);
    }

    // The preview's case: a picture scaled far up or down, one part of it.
    const int across = 1 + int(bytes.size() % 7);
    const int down = 1 + int(bytes.size() % 5);
    const QSize scaled(std::max(1, picture.width() / across), std::max(1, picture.height() / down));
    const QRect part(scaled.width() / 3, 0, byteAt(bytes, 24) + 1, byteAt(bytes, 25) + 1);
    const quint64 before = dibWorkDone();
    const QImage image = source.readScaledPart(scaled, part);
    checkImage("readScaledPart", image);
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    const QRect window(clipped.left() * across, clipped.top() * down, (clipped.width() + 2) * across,
                       (clipped.height() + 2) * down);
    checkWork("readScaledPart", dibWorkDone() - before, clipped.size(), window);
    return 0;
}
