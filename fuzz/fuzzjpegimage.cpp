// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the JPEG reader as a file and decodes it the ways
// the program does: a rectangle near a corner and a part of the picture
// scaled, at sizes taken from the input. Besides crashes and leaks it checks
// that what comes out has the size asked for, the source's format, and no
// pixel that is not opaque, and that no read costs more than its output and
// the file's bytes, libjpeg's skipped rows and scans counted.

#include "fuzzimagesource.h"
#include "fuzzinput.h"

#include "platform/dib/dibwork.h"
#include "platform/image/imageformats.h"

#include <algorithm>

namespace {

// A size from two bytes of the input: 1 to 256 a side.
QSize sizeFrom(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? int(uchar(bytes[i])) : 63; };
    return {byte(at) + 1, byte(at + 1) + 1};
}

void checkImage(const QImage& image, QSize expected, const char* decode)
{
    if (image.isNull())
        return;
    if (image.size() != expected || image.format() != ImageSource::imageFormat)
        fuzzFailure(QStringLiteral("%1 gave a wrong image").arg(QLatin1String(decode)));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) != 255; }))
            fuzzFailure(QStringLiteral("%1 gave a pixel that is not opaque").arg(QLatin1String(decode)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const OpenedImage opened = jpegImageKind().open(fuzzFile(QStringLiteral("input.jpg"), bytes));
    if (!opened)
        return 0;
    ImageSource& source = **opened;
    const QSize picture = source.size();
    const QRect all(QPoint(0, 0), picture);
    // The rectangle near a corner the input picks, as bands near the edge are.
    const QSize rect = sizeFrom(bytes, 2);
    const int x = bytes.size() > 6 && (bytes[6] & 1) ? std::max(0, picture.width() - rect.width() / 2) : 0;
    const int y = bytes.size() > 6 && (bytes[6] & 2) ? std::max(0, picture.height() - rect.height() / 2) : 0;
    QImage read;
    const QRect wanted = QRect(QPoint(x, y), rect) & all;
    quint64 before = dibWorkDone();
    if (source.readRectInto(wanted, read))
        checkImage(read, wanted.size(), "readRectInto");
    checkImageWork("readRectInto", dibWorkDone() - before, wanted.size(), rowsDownTo(picture, wanted.bottom()),
                   bytes.size());
    // The preview's case: a picture scaled far up or down, one part of it.
    const QSize scaled = sizeFrom(bytes, 8);
    const QRect part = QRect(QPoint(scaled.width() / 3, 0), sizeFrom(bytes, 12)) & QRect(QPoint(0, 0), scaled);
    before = dibWorkDone();
    checkImage(source.readScaledPart(scaled, part), part.size(), "readScaledPart");
    const int lastRow = int((qint64(part.bottom()) + 1) * picture.height() / std::max(1, scaled.height())) + 1;
    checkImageWork("readScaledPart", dibWorkDone() - before, part.size(), rowsDownTo(picture, lastRow), bytes.size());
    return 0;
}
