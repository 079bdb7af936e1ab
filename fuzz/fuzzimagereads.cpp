// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzimagereads.h"

#include "fuzzinput.h"

#include <algorithm>

namespace {

// A size from two bytes of the input: 1 to 256 a side.
QSize sizeFrom(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? int(uchar(bytes[i])) : 63; };
    return {byte(at) + 1, byte(at + 1) + 1};
}

void checkImage(const QImage& image, QSize expected, const char* decode, const ImageCheck& check)
{
    if (image.isNull())
        return;
    if (image.size() != expected || image.format() != ImageSource::imageFormat)
        fuzzFailure(QStringLiteral("%1 gave a wrong image").arg(QLatin1String(decode)));
    check(image, expected, decode);
}

}  // namespace

void readAsTheProgramDoes(ImageSource& source, const QByteArray& bytes, const ImageCheck& check)
{
    const QSize picture = source.size();
    const QRect all(QPoint(0, 0), picture);
    // The rectangle near a corner the input picks, as bands near the edge are.
    const QSize rect = sizeFrom(bytes, 2);
    const int x = bytes.size() > 6 && (bytes[6] & 1) ? std::max(0, picture.width() - rect.width() / 2) : 0;
    const int y = bytes.size() > 6 && (bytes[6] & 2) ? std::max(0, picture.height() - rect.height() / 2) : 0;
    QImage read;
    const QRect wanted = QRect(QPoint(x, y), rect) & all;
    if (source.readRectInto(wanted, read))
        checkImage(read, wanted.size(), "readRectInto", check);
    // The preview's case: a picture scaled far up or down, one part of it.
    const QSize scaled = sizeFrom(bytes, 8);
    const QRect part = QRect(QPoint(scaled.width() / 3, 0), sizeFrom(bytes, 12)) & QRect(QPoint(0, 0), scaled);
    checkImage(source.readScaledPart(scaled, part), part.size(), "readScaledPart", check);
}
