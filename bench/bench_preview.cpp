// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times MainWindow::DrawPreview on wallpapers it writes itself (bitmaps, and
// the same pictures as JPEG, PNG and WebP), and measures each case's peak
// memory against that of the idle program: the main window built and its
// preview drawn with no wallpaper. The 48-Mpixel PNG and WebP are set beside
// the floor: the floor setter's decode of the same part, stopped after its
// last row and averaged into the preview's size as the rows come.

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
#include <vector>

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

// "W H X Y PW PH": the floor setter's arguments for the part `part` of a
// picture shown at `whole`.
QByteArray geometryOf(QSize whole, QRect part)
{
    QByteArrayList values;
    for (const int v : {whole.width(), whole.height(), part.x(), part.y(), part.width(), part.height()})
        values.append(QByteArray::number(v));
    return values.join(' ');
}

// Draws the preview of `file`; the first call (the warm-up) also builds the
// window. The size the picture was decoded to goes to `sizeFile`, for the
// parent to report, and after it the size of the whole picture in the
// preview and the part's place in it, for the floor; a preview that shows
// nothing fails the case.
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
        out.write(QByteArray::number(picture.width()) + 'x' + QByteArray::number(picture.height()) + ' ' +
                  geometryOf(window.BmpPicture.renderedSize(), window.BmpPicture.renderedPart()));
}

enum class Fixture { None, Bitmap24, Rle8, Jpeg, Png, Webp };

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
    case Fixture::Webp:
        return bench::writePicture(path, w, h, "webp", JpegQuality, c.texture);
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

// The floor setter's preview decode of the part `geometry` names, run
// `runs` times after a warm-up: the median of the times it reports, the
// largest rise of its memory, as peakKb.
bench::Result measureFloor(const QString& file, const QString& geometry, int runs, const QDir& scratch)
{
    const QString output = scratch.filePath(QStringLiteral("floor-output"));
    const QStringList argv = QStringList{QStringLiteral(KELVO_FLOORSETTER), QStringLiteral("preview"), file} +
                             geometry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<double> times;
    long riseKb = 0;
    for (int i = 0; i <= runs; ++i) {
        if (!bench::waitForChild(bench::startProgram(argv, output, false), bench::nowMs()).ok)
            return {};
        QFile reported(output);
        const QList<QByteArray> fields =
            reported.open(QIODevice::ReadOnly) ? reported.readAll().split(' ') : QList<QByteArray>();
        if (fields.size() != 2)
            return {};
        if (i == 0)
            continue;
        times.push_back(fields[0].toDouble());
        riseKb = std::max(riseKb, fields[1].trimmed().toLong());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), riseKb, true};
}

// Met when the preview takes at most 1.3x the floor's decode and stays within
// 30 MB above the idle program.
QString floorVerdict(const QString& name, const bench::Result& r, const bench::Result& idle, const bench::Result& floor)
{
    if (!idle.ok || !r.ok || !floor.ok)
        return name + QStringLiteral(" preview beside the floor: no result");
    const double ratio = r.medianMs / floor.medianMs;
    const double aboveIdleMb = (r.peakKb - idle.peakKb) / 1024.0;
    return name + QStringLiteral(" preview: %1 ms, %2x the floor's %3 ms (target 1.3x), %4 MB above the idle program "
                                 "(target 30 MB): %5")
                      .arg(r.medianMs, 0, 'f', 1)
                      .arg(ratio, 0, 'f', 2)
                      .arg(floor.medianMs, 0, 'f', 1)
                      .arg(aboveIdleMb, 0, 'f', 1)
                      .arg(ratio <= 1.3 && aboveIdleMb <= 30 ? QStringLiteral("met") : QStringLiteral("NOT MET"));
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
        {QStringLiteral("WebP 8000x6000"), QStringLiteral("huge.webp"), {8000, 6000}, Fixture::Webp, 5},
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
    // The pictures whose preview is set beside the floor's decode.
    const QStringList floored{QStringLiteral("PNG 8000x6000"), QStringLiteral("WebP 8000x6000")};
    QHash<QString, bench::Result> floors;
    for (const Case& c : cases) {
        QString reported;
        const bench::Result r = measureCase(c, scratch, &reported);
        const QString decodedTo = reported.section(QLatin1Char(' '), 0, 0);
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
        if (floored.contains(c.name)) {
            const QString geometry = reported.section(QLatin1Char(' '), 1);
            const bench::Result floor = measureFloor(scratch.filePath(c.file), geometry, c.runs, scratch);
            bench::printRow(QStringLiteral("floor: ") + c.name, floor,
                            QStringLiteral("the format's library down to the part's last row, averaged on the fly "
                                           "(%1); its peak is its own rise")
                                .arg(geometry));
            floors.insert(c.name, floor);
        }
    }

    // 8000x6000 is 48 Mpixel.
    const QStringList checked{QStringLiteral("24-bit 8000x6000"), QStringLiteral("JPEG 8000x6000")};
    std::printf("\n");
    for (const QString& name : checked)
        std::printf("%s\n", qPrintable(verdict(name, results.value(name), idle)));
    for (const QString& name : floored)
        std::printf("%s\n", qPrintable(floorVerdict(name, results.value(name), idle, floors.value(name))));
    // A case that shows no picture is a fault, reported after all the rows.
    const auto ran = [](const bench::Result& r) { return r.ok; };
    const bool allRan =
        std::all_of(results.cbegin(), results.cend(), ran) && std::all_of(floors.cbegin(), floors.cend(), ran);
    if (!allRan)
        std::printf("\nbench_preview: some cases failed (see the rows above)\n");
    return allRan ? 0 : 1;
}
