// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzimagesource.h"

#include "fuzzinput.h"

#include "platform/dib/dibwork.h"

#include <algorithm>
#include <climits>

namespace {

// A position past the end reads as 0, so a short input still gives a usable round: a one by one
// rectangle at the top left. The cast to uchar keeps bytes from 0x80 up from turning negative.
int byteAt(const QByteArray& bytes, qsizetype i)
{
    return i < bytes.size() ? int(uchar(bytes[i])) : 0;
}

}  // namespace

void checkImageWork(const char* decode, quint64 work, QSize output, quint64 passed, qint64 fileBytes)
{
    // Widened before multiplying, since the product of two ints may not fit one. For 100 pixels of
    // output, 200 passed and a file of 100 bytes the bound is 4800 + 825600 + 65536 = 895936.
    const quint64 bound = 16 * (quint64(output.width()) * quint64(output.height()) + passed) +
                          kWorkPerFileByte * quint64(fileBytes) + 65536;
    if (work > bound)
        fuzzFailure(
            QStringLiteral("%1 cost %2 units of work, bound %3").arg(QLatin1String(decode)).arg(work).arg(bound));
}

quint64 rowsDownTo(QSize picture, int lastRow)
{
    // Rows count from 0, hence the one added; an empty rectangle at the origin has bottom -1 and
    // so passes no rows.
    return quint64(picture.width()) * quint64(std::clamp(lastRow + 1, 0, picture.height()));
}

void fuzzImageSource(const ImageFormatKind& kind, const QString& name, const QByteArray& bytes,
                     void (*check)(const char* read, const QImage& image))
{
    const OpenedImage opened = kind.open(fuzzFile(name, bytes));
    if (!opened)
        return;
    ImageSource& source = **opened;
    const QSize picture = source.size();
    const auto checked = [&](const char* read, const QImage& image, QSize output, int lastRow, quint64 work) {
        // A source that says it is opaque must give opaque pixels.
        checkReadImage(image, output, !source.mayBeTransparent(), read);
        if (check && !image.isNull())
            check(read, image);
        checkImageWork(read, work, output, rowsDownTo(picture, lastRow), bytes.size());
    };

    // Two bands down a rectangle near the corner the input picks.
    const QSize rect(byteAt(bytes, 20) + 1, byteAt(bytes, 21) + 1);
    const int x = byteAt(bytes, 22) & 1 ? nearTheEnd(picture.width(), rect.width()) : 0;
    const int y = byteAt(bytes, 22) & 2 ? nearTheEnd(picture.height(), rect.height()) : 0;
    for (const QRect band : {QRect(x, y, rect.width(), rect.height() / 2 + 1),
                             QRect(x, y + rect.height() / 2 + 1, rect.width(), rect.height() / 2 + 1)}) {
        // The work counter keeps running, so each read is charged the difference across its own
        // call.
        const quint64 before = dibWorkDone();
        QImage image;
        const bool read = source.readRectInto(band, image);
        const QRect clipped = band & QRect(QPoint(0, 0), picture);
        // A refused read goes on as a null image: its pixels are not looked at, but its work is
        // still held to the bound.
        checked("readRectInto", read ? image : QImage(), clipped.size(), clipped.bottom(), dibWorkDone() - before);
    }

    // The preview's case: a picture scaled far up or down, one part of it.
    const int across = 1 + int(bytes.size() % 7);
    const int down = 1 + int(bytes.size() % 5);
    // An input of 16 bytes divides by 3 across and 2 down, so a 100 by 50 picture becomes 33 by
    // 25. Neither side falls below 1, which also keeps the division for the last row valid.
    const QSize scaled(std::max(1, picture.width() / across), std::max(1, picture.height() / down));
    const QRect part(scaled.width() / 3, 0, byteAt(bytes, 24) + 1, byteAt(bytes, 25) + 1);
    const quint64 before = dibWorkDone();
    const QImage image = source.readScaledPart(scaled, part);
    // The scaled part's last row, in the picture's rows and one beyond.
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    // With 50 rows scaled to 25, a part ending at row 9 gives 10 * 50 / 25 + 1 = 21.
    const int lastRow = int((qint64(clipped.bottom()) + 1) * picture.height() / scaled.height()) + 1;
    checked("readScaledPart", image, clipped.size(), lastRow, dibWorkDone() - before);
}
