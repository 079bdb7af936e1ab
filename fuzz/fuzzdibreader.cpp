// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the bitmap reader as a file and decodes it every
// way the program does: whole, scaled, a rectangle and a part of a scaled
// picture, each at sizes taken from the input. Besides crashes and leaks it
// checks the promise that no decode costs more than its output and the
// file's bytes, whatever size the file claims.

#include "fuzzinput.h"

#include "platform/dib/dibreader.h"
#include "platform/dib/dibwork.h"

#include <algorithm>
#include <climits>

namespace {

// Larger whole pictures are fine to decode but make the fuzzer slow.
constexpr qint64 kWholeLimit = qint64(1) << 20;

// A size from two bytes of the input: 1 to 256 a side.
QSize sizeFrom(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? int(uchar(bytes[i])) : 63; };
    return {byte(at) + 1, byte(at + 1) + 1};
}

void checkWork(const QImage& image, quint64 work, qint64 fileSize, const char* decode)
{
    const quint64 bound = 8 * quint64(image.width()) * quint64(image.height()) + 256 * quint64(fileSize) + 4096;
    if (work > bound)
        fuzzFailure(
            QStringLiteral("%1 cost %2 units of work, bound %3").arg(QLatin1String(decode)).arg(work).arg(bound));
}

template <typename Decode> void decodeChecked(const char* name, qint64 fileSize, Decode decode)
{
    const quint64 before = dibWorkDone();
    const QImage image = decode();
    checkWork(image, dibWorkDone() - before, fileSize, name);
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        fuzzFailure(QStringLiteral("%1 gave format %2").arg(QLatin1String(name)).arg(int(image.format())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DibReader reader(fuzzFile(QStringLiteral("input.bmp"), bytes));
    if (!reader.isValid())
        return 0;
    const QSize picture = reader.size();
    if (qint64(picture.width()) * picture.height() <= kWholeLimit)
        decodeChecked("read", bytes.size(), [&] { return reader.read(); });
    decodeChecked("readScaled", bytes.size(), [&] { return reader.readScaled(sizeFrom(bytes, 2)); });
    // The rectangle near a corner the input picks, as bands near the edge are.
    const QSize rect = sizeFrom(bytes, 6);
    const int x = bytes.size() > 10 && (bytes[10] & 1) ? nearTheEnd(picture.width(), rect.width()) : 0;
    const int y = bytes.size() > 10 && (bytes[10] & 2) ? nearTheEnd(picture.height(), rect.height()) : 0;
    decodeChecked("readRect", bytes.size(), [&] { return reader.readRect(QRect(QPoint(x, y), rect)); });
    // The preview's case: a picture scaled far up or down, one part of it.
    const int across = 1 + int(bytes.size() % 7);
    const int down = 1 + int(bytes.size() % 5);
    const QSize scaled(std::max(1, picture.width() / across), std::max(1, picture.height() / down));
    const QSize part = sizeFrom(bytes, 12);
    decodeChecked("readScaledPart", bytes.size(),
                  [&] { return reader.readScaledPart(scaled, QRect(QPoint(scaled.width() / 3, 0), part)); });
    return 0;
}
