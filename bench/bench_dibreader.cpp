// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times the bitmap reader on wallpaper-sized files it writes itself: full
// decode, decode to a thumbnail and decode of a screen-sized part, each
// against a plain read of the file.

#include "benchutil.h"
#include "bmpfixtures.h"
#include "platform/dib/dibreader.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

namespace {

// Keeps the decode from being optimised away.
volatile qint64 sink = 0;

void keep(const QImage& image)
{
    // A null image adds only its width of 0, because it has no pixel data for constBits() to point
    // at.
    sink = sink + image.width() + (image.isNull() ? 0 : image.constBits()[0]);
}

struct Case {
    QString name;
    QString path;
    QSize size;
    int runs;
};

// Times one file and hands back what main needs for its verdict. `*plainMs` is 0 when the plain
// read failed, which main takes as no result; `*scaled` keeps its own ok flag.
void benchFile(const Case& c, double* plainMs, bench::Result* scaled)
{
    const QString title = c.name + QStringLiteral(" (%1 MB)").arg(QFile(c.path).size() / 1e6, 0, 'f', 1);
    const bench::Result plain = bench::measure([&] { bench::plainRead(c.path); }, c.runs);
    bench::printRow(title + QStringLiteral(": plain read"), plain);
    // The reader is built inside the lambda, so every run pays for construction too and reuses no
    // earlier reader.
    const bench::Result full = bench::measure([&] { keep(DibReader(c.path).read()); }, c.runs);
    bench::printRow(title + QStringLiteral(": full decode"), full);

    // Keeps the aspect ratio at 300 px wide, rounding down: 8000x6000 gives 300x225, 3840x2160
    // gives 300x168. The product is taken in 64 bits so that a large height cannot overflow it.
    const QSize thumb(300, int(qint64(300) * c.size.height() / c.size.width()));
    const bench::Result small = bench::measure([&] { keep(DibReader(c.path).readScaled(thumb)); }, c.runs);
    bench::printRow(title + QStringLiteral(": decode to %1x%2").arg(thumb.width()).arg(thumb.height()), small,
                    plain.ok && small.ok ? QStringLiteral("%1x plain").arg(small.medianMs / plain.medianMs, 0, 'f', 2)
                                         : QString());
    // Smaller pictures skip this row, which keeps the centred rectangle inside the image. For
    // 3840x2160 it starts at (960, 540).
    if (c.size.width() >= 1920 && c.size.height() >= 1080) {
        const QRect rect(QPoint((c.size.width() - 1920) / 2, (c.size.height() - 1080) / 2), QSize(1920, 1080));
        const bench::Result part = bench::measure([&] { keep(DibReader(c.path).readRect(rect)); }, c.runs);
        bench::printRow(title + QStringLiteral(": 1920x1080 rectangle"), part);
    }
    *plainMs = plain.ok ? plain.medianMs : 0;
    *scaled = small;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QList<Case> cases{
        {QStringLiteral("24-bit 1024x768"), dir.filePath(QStringLiteral("small.bmp")), {1024, 768}, 7},
        {QStringLiteral("24-bit 3840x2160"), dir.filePath(QStringLiteral("uhd.bmp")), {3840, 2160}, 5},
        {QStringLiteral("24-bit 8000x6000"), dir.filePath(QStringLiteral("huge.bmp")), {8000, 6000}, 3},
        {QStringLiteral("RLE8 3840x2160"), dir.filePath(QStringLiteral("uhd.rle")), {3840, 2160}, 5},
    };
    for (const Case& c : cases) {
        // The suffix alone picks the writer, so an RLE case must have a path ending in .rle.
        const bool ok = c.path.endsWith(QLatin1String(".rle"))
                            ? bench::writeRle8(c.path, c.size.width(), c.size.height())
                            : bench::write24(c.path, c.size.width(), c.size.height());
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(c.path));
            return 1;
        }
    }

    bench::printHeader(QStringLiteral("DibReader"));
    double hugePlain = 0;
    bench::Result hugeScaled;
    for (const Case& c : cases) {
        double plain = 0;
        bench::Result scaled;
        benchFile(c, &plain, &scaled);
        // The final verdict rests on this size, so it must match exactly one entry in `cases`; a
        // later match would overwrite the earlier one.
        if (c.size == QSize(8000, 6000)) {
            hugePlain = plain;
            hugeScaled = scaled;
        }
    }
    for (const Case& c : cases)
        QFile::remove(c.path);

    // Also keeps the division below from having a zero divisor.
    if (hugePlain <= 0 || !hugeScaled.ok) {
        std::printf("\n8000x6000 decode to 300 px wide: no result\n");
        return 1;
    }
    const double ratio = hugeScaled.medianMs / hugePlain;
    const double peakMb = hugeScaled.peakKb / 1024.0;
    // A missed target changes only the printed text, and the exit code stays 0. A ratio of exactly
    // 4 passes, while a peak of exactly 30 MB (30720 KB) does not.
    std::printf("\n8000x6000 decode to 300 px wide: %.2fx the plain read (target at most 4x), peak %.1f MB "
                "(target under 30 MB): %s\n",
                ratio, peakMb, ratio <= 4 && peakMb < 30 ? "both met" : "NOT MET");
    return 0;
}
