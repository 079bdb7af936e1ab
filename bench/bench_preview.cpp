// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times MainWindow::DrawPreview on wallpapers it writes itself (bitmaps, and
// the same pictures as JPEG and PNG, which Qt's image plugins read), and
// measures each case's peak memory against that of the idle program: the main
// window built and its preview drawn with no wallpaper.

#include "benchutil.h"
#include "bmpfixtures.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString NoWallpaper = QStringLiteral("(なし)");

// The application and the main window of one child process. The parent never
// calls this, so each child builds its own, with its own X connection.
MainWindow& windowOfThisProcess()
{
    static int argc = 1;
    static char name[] = "bench_preview";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static MainWindow window;
    return window;
}

// Draws the preview of `file`; the first call (the warm-up) also builds the
// window. The size the picture was decoded to goes to `sizeFile`, for the
// parent to report; a preview that shows nothing fails the case.
void drawPreview(const QString& file, const QString& sizeFile)
{
    MainWindow& window = windowOfThisProcess();
    window.WallPaperFile = file;
    window.DrawPreview();
    const QImage& picture = window.BmpPicture.rendered();
    if (file == NoWallpaper)
        return;
    if (picture.isNull()) {
        std::fprintf(stderr, "bench_preview: no preview picture for %s\n", qPrintable(file));
        std::fflush(stderr);
        _exit(1);
    }
    QFile out(sizeFile);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QByteArray::number(picture.width()) + 'x' + QByteArray::number(picture.height()));
}

enum class Fixture { None, Bitmap24, Rle8, Jpeg, Png };

struct Case {
    QString name;
    QString file;  // in the scratch directory; NoWallpaper for the idle case
    QSize size;
    Fixture fixture;
    int runs;
    bench::Texture texture = bench::Texture::Grain;
};

// JPEG at the quality cameras and most tools save at.
constexpr int JpegQuality = 90;

bool writeFixture(const Case& c, const QString& path)
{
    const int w = c.size.width();
    const int h = c.size.height();
    switch (c.fixture) {
    case Fixture::None:
        return true;
    case Fixture::Bitmap24:
        return bench::write24(path, w, h, c.texture);
    case Fixture::Rle8:
        return bench::writeRle8(path, w, h);
    case Fixture::Jpeg:
        return bench::writePicture(path, w, h, "jpeg", JpegQuality, c.texture);
    case Fixture::Png:
        return bench::writePicture(path, w, h, "png", -1, c.texture);
    }
    return false;
}

// Met when the preview stays within 100 ms and 30 MB above the idle program.
QString verdict(const QString& name, const bench::Result& r, const bench::Result& idle)
{
    if (!idle.ok || !r.ok)
        return name + QStringLiteral(" preview: no result");
    const double aboveIdleMb = (r.peakKb - idle.peakKb) / 1024.0;
    const bool met = r.medianMs <= 100 && aboveIdleMb <= 30;
    return name + QStringLiteral(" preview: %1 ms (target 100 ms), %2 MB above the idle program (target 30 MB): %3")
                      .arg(r.medianMs, 0, 'f', 1)
                      .arg(aboveIdleMb, 0, 'f', 1)
                      .arg(met ? QStringLiteral("met") : QStringLiteral("NOT MET"));
}

// One case in a child of its own, with a Windows directory of its own.
bench::Result measureCase(const Case& c, const QDir& scratch, QString* decodedTo)
{
    QTemporaryDir windows(scratch.filePath(QStringLiteral("windir-XXXXXX")));
    if (!windows.isValid())
        return {};
    qputenv("KELVO_WINDIR", QFile::encodeName(windows.path()));
    const QString file = c.size.isEmpty() ? NoWallpaper : scratch.filePath(c.file);
    const QString sizeFile = windows.filePath(QStringLiteral("decoded-size"));
    const bench::Result result = bench::measure([&] { drawPreview(file, sizeFile); }, c.runs);
    QFile size(sizeFile);
    if (size.open(QIODevice::ReadOnly))
        *decodedTo = QString::fromLatin1(size.readAll());
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir scratchDir(QDir(base).filePath(QStringLiteral("preview-XXXXXX")));
    if (!scratchDir.isValid()) {
        std::fprintf(stderr, "bench_preview: cannot make a scratch directory in %s\n", qPrintable(base));
        return 1;
    }
    const QDir scratch(scratchDir.path());
    // The pictures have a photograph's grain, so that a JPEG is as large as a
    // camera's; one without it shows how a JPEG's time follows its data.
    const QList<Case> cases{
        {QStringLiteral("idle: no wallpaper"), {}, {}, Fixture::None, 20},
        {QStringLiteral("24-bit 1024x768"), QStringLiteral("small.bmp"), {1024, 768}, Fixture::Bitmap24, 15},
        {QStringLiteral("JPEG 1024x768"), QStringLiteral("small.jpg"), {1024, 768}, Fixture::Jpeg, 15},
        {QStringLiteral("PNG 1024x768"), QStringLiteral("small.png"), {1024, 768}, Fixture::Png, 15},
        {QStringLiteral("24-bit 3840x2160"), QStringLiteral("uhd.bmp"), {3840, 2160}, Fixture::Bitmap24, 9},
        {QStringLiteral("24-bit 8000x6000"), QStringLiteral("huge.bmp"), {8000, 6000}, Fixture::Bitmap24, 7},
        {QStringLiteral("JPEG 8000x6000"), QStringLiteral("huge.jpg"), {8000, 6000}, Fixture::Jpeg, 7},
        {QStringLiteral("JPEG 8000x6000 without grain"),
         QStringLiteral("huge-smooth.jpg"),
         {8000, 6000},
         Fixture::Jpeg,
         7,
         bench::Texture::Smooth},
        {QStringLiteral("PNG 8000x6000"), QStringLiteral("huge.png"), {8000, 6000}, Fixture::Png, 5},
        {QStringLiteral("RLE8 3840x2160"), QStringLiteral("uhd.rle"), {3840, 2160}, Fixture::Rle8, 9},
    };
    for (const Case& c : cases) {
        const QString path = scratch.filePath(c.file);
        if (!writeFixture(c, path)) {
            std::fprintf(stderr, "bench_preview: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    bench::printHeader(QStringLiteral("DrawPreview"));
    bench::Result idle;
    QHash<QString, bench::Result> results;
    for (const Case& c : cases) {
        QString decodedTo;
        const bench::Result r = measureCase(c, scratch, &decodedTo);
        QString note;
        if (c.size.isEmpty()) {
            idle = r;
            note = QStringLiteral("window built, preview without a bitmap");
        } else {
            const double mb = QFile(scratch.filePath(c.file)).size() / 1e6;
            note = QStringLiteral("%1 MB file, ").arg(mb, 0, 'f', 1) +
                   (decodedTo.isEmpty() ? QStringLiteral("no picture decoded")
                                        : QStringLiteral("decoded part ") + decodedTo);
            if (idle.ok && r.ok)
                note += QStringLiteral(", +%1 MB above idle").arg((r.peakKb - idle.peakKb) / 1024.0, 0, 'f', 1);
        }
        bench::printRow(c.name, r, note);
        results.insert(c.name, r);
    }

    // 8000x6000 is 48 Mpixel. A PNG decodes only whole, so it has no target.
    const QStringList checked{QStringLiteral("24-bit 8000x6000"), QStringLiteral("JPEG 8000x6000")};
    std::printf("\n");
    for (const QString& name : checked)
        std::printf("%s\n", qPrintable(verdict(name, results.value(name), idle)));
    // A case that shows no picture is a fault, reported after all the rows.
    const bool allRan = std::all_of(results.cbegin(), results.cend(), [](const bench::Result& r) { return r.ok; });
    if (!allRan)
        std::printf("\nbench_preview: some cases failed (see the rows above)\n");
    return allRan ? 0 : 1;
}
