// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How the time kelvo-desktop takes to set the X root grows with the bitmap:
// 24-bit and RLE8 bitmaps of 1 to 100 Mpixel, centred, on the display's
// screen, each beside the plain Xlib floor for the same screen and the same
// pixels sent. Only the part of the bitmap on screen is decoded, so past the
// screen's size the time should stay with the screen's area (RLE8 must still
// run through its data to reach the rows on screen).

#include "benchroot.h"
#include "benchutil.h"
#include "bmpfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Runs = 11;
const QList<int> Megapixels{1, 4, 16, 48, 100};

struct Case {
    QString format;  // "24-bit" or "RLE8"
    int megapixels = 0;
    QSize size;
};

// A 16:9 picture of about `megapixels` million pixels.
QSize widescreen(int megapixels)
{
    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 16 / 9)));
    return {width, int(std::lround(width * 9 / 16.0))};
}

QList<Case> cases()
{
    QList<Case> all;
    for (int m : Megapixels)
        all.append({QStringLiteral("24-bit"), m, widescreen(m)});
    for (int m : Megapixels)
        all.append({QStringLiteral("RLE8"), m, widescreen(m)});
    return all;
}

QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

bool writeFixture(const Case& c, const QString& path)
{
    return c.format == QLatin1String("RLE8") ? bench::writeRle8(path, c.size.width(), c.size.height())
                                             : bench::write24(path, c.size.width(), c.size.height());
}

// Where kelvo-desktop puts a centred bitmap: (screen - bitmap) / 2, truncated.
QPoint centred(QSize screen, QSize bitmap)
{
    return {(screen.width() - bitmap.width()) / 2, (screen.height() - bitmap.height()) / 2};
}

void printHeader(QSize screen, const QString& kelvoDesktop)
{
    std::printf("\n### Set time against bitmap size, %s screen (%s)\n\n"
                "| bitmap | Mpixel | file MB | bare Xlib ms | kelvo-desktop median ms | min ms | peak MB | "
                "over bare ms | note |\n|---|---:|---:|---:|---:|---:|---:|---:|---|\n",
                qPrintable(sizeName(screen)), qPrintable(kelvoDesktop));
}

void printRow(const Case& c, qint64 fileBytes, const bench::Result& bare, const bench::Result& kelvo,
              const QString& note)
{
    const QString name = c.format + QLatin1Char(' ') + sizeName(c.size);
    if (!bare.ok || !kelvo.ok) {
        std::printf("| %s | %d | %.0f | %s | %s | | | | %s |\n", qPrintable(name), c.megapixels, fileBytes / 1048576.0,
                    bare.ok ? qPrintable(QString::number(bare.medianMs, 'f', 1)) : "failed", kelvo.ok ? "" : "failed",
                    qPrintable(note));
        std::fflush(stdout);
        return;
    }
    std::printf("| %s | %d | %.0f | %.1f | %.1f | %.1f | %.1f | %.1f | %s |\n", qPrintable(name), c.megapixels,
                fileBytes / 1048576.0, bare.medianMs, kelvo.medianMs, kelvo.minMs, kelvo.peakKb / 1024.0,
                kelvo.medianMs - bare.medianMs, qPrintable(note));
    std::fflush(stdout);
}

struct Outcome {
    bench::Result bare;
    bench::Result kelvo;
    bool placed = false;
};

Outcome benchCase(const Case& c, const QString& kelvoDesktop, const bench::DesktopRoot& root, const QString& log)
{
    const QSize onScreen = (QRect(centred(root.size(), c.size), c.size) & QRect(QPoint(0, 0), root.size())).size();
    Outcome out;
    out.bare = bench::measureRuns(
        [onScreen] { return bench::runForked([onScreen] { return bench::bareRootSetter(onScreen); }); }, Runs);
    out.kelvo = bench::measureRuns([&] { return bench::runProgram({kelvoDesktop}, log); }, Runs);
    out.placed = out.kelvo.ok && bench::showsBitmapAt(root, c.size, centred(root.size(), c.size));
    return out;
}

QString noteFor(const Case& c, const Outcome& o)
{
    if (c.format == QLatin1String("RLE8"))
        return QStringLiteral("flat runs with dithered patches");
    return o.placed ? QStringLiteral("picture checked") : QStringLiteral("PICTURE WRONG");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR KELVO_DESKTOP\n", argv[0]);
        return 2;
    }
    QTemporaryDir scratchDir(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("setcurve-XXXXXX")));
    if (!scratchDir.isValid()) {
        std::fprintf(stderr, "bench_setcurve: cannot make a scratch directory in %s\n", argv[1]);
        return 1;
    }
    const QDir scratch(scratchDir.path());
    const QString kelvoDesktop = QString::fromLocal8Bit(argv[2]);
    const bench::DesktopRoot root;
    if (!root.isOpen()) {
        std::fprintf(stderr, "bench_setcurve: no X display; run it under scripts/with-xvfb.sh\n");
        return 1;
    }
    // kelvo-desktop reads the WIN.INI in the scratch directory and draws on
    // the bare root; its output goes to a log, not into the table.
    const QString log = scratch.filePath(QStringLiteral("kelvo-desktop.log"));
    qputenv("KELVO_WINDIR", QFile::encodeName(scratch.path()));
    qputenv("KELVO_DESKTOP", "x11-root");

    printHeader(root.size(), kelvoDesktop);
    bool allRan = true;
    for (const Case& c : cases()) {
        // One fixture at a time: the largest is 300 MB.
        const QString bitmap = scratch.filePath(QStringLiteral("setcurve-%1.bmp").arg(sizeName(c.size)));
        if (!writeFixture(c, bitmap) || !bench::writeWallpaperWinIni(scratch, bitmap, QPoint(0, 0), false)) {
            std::fprintf(stderr, "bench_setcurve: cannot write %s\n", qPrintable(bitmap));
            return 1;
        }
        const Outcome o = benchCase(c, kelvoDesktop, root, log);
        printRow(c, QFileInfo(bitmap).size(), o.bare, o.kelvo, noteFor(c, o));
        QFile::remove(bitmap);
        allRan = allRan && o.bare.ok && o.kelvo.ok && (c.format == QLatin1String("RLE8") || o.placed);
    }
    std::printf("\nbare Xlib: a forked child that fills the root pixmap, sends the bitmap's on-screen pixels from "
                "memory and sets the root, with nothing to read or decode. over bare: kelvo-desktop's median less "
                "that floor (process start, Qt, WIN.INI, the file and its decoding).\n");
    if (!allRan) {
        QFile output(log);
        if (output.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "bench_setcurve: output of kelvo-desktop:\n%s\n", output.readAll().constData());
        return 1;
    }
    return 0;
}
