// Times MainWindow::DrawPreview on wallpaper bitmaps it writes itself, and
// measures each case's peak memory against that of the idle program: the main
// window built and its preview drawn with no wallpaper.

#include "benchutil.h"
#include "bmpfixtures.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

struct Case {
    QString name;
    QString file;  // in the scratch directory; NoWallpaper for the idle case
    QSize size;
    bool rle;
    int runs;
};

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
    const QList<Case> cases{
        {QStringLiteral("idle: no wallpaper"), {}, {}, false, 20},
        {QStringLiteral("24-bit 1024x768"), QStringLiteral("small.bmp"), {1024, 768}, false, 15},
        {QStringLiteral("24-bit 3840x2160"), QStringLiteral("uhd.bmp"), {3840, 2160}, false, 9},
        {QStringLiteral("24-bit 8000x6000"), QStringLiteral("huge.bmp"), {8000, 6000}, false, 7},
        {QStringLiteral("RLE8 3840x2160"), QStringLiteral("uhd.rle"), {3840, 2160}, true, 9},
    };
    for (const Case& c : cases) {
        if (c.size.isEmpty())
            continue;
        const QString path = scratch.filePath(c.file);
        const bool ok = c.rle ? bench::writeRle8(path, c.size.width(), c.size.height())
                              : bench::write24(path, c.size.width(), c.size.height());
        if (!ok) {
            std::fprintf(stderr, "bench_preview: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    bench::printHeader(QStringLiteral("DrawPreview"));
    bench::Result idle;
    bench::Result huge;
    for (const Case& c : cases) {
        QString decodedTo;
        const bench::Result r = measureCase(c, scratch, &decodedTo);
        QString note;
        if (c.size.isEmpty()) {
            idle = r;
            note = QStringLiteral("window built, preview without a bitmap");
        } else {
            const double mb = QFile(scratch.filePath(c.file)).size() / 1e6;
            note = QStringLiteral("%1 MB file, decoded part %2").arg(mb, 0, 'f', 1).arg(decodedTo);
            if (idle.ok && r.ok)
                note += QStringLiteral(", +%1 MB above idle").arg((r.peakKb - idle.peakKb) / 1024.0, 0, 'f', 1);
        }
        bench::printRow(c.name, r, note);
        if (c.size == QSize(8000, 6000) && !c.rle)
            huge = r;
    }

    if (!idle.ok || !huge.ok) {
        std::printf("\n8000x6000 preview: no result\n");
        return 1;
    }
    const double aboveIdleMb = (huge.peakKb - idle.peakKb) / 1024.0;
    std::printf("\n8000x6000 preview: %.1f ms (target 100 ms), %.1f MB above the idle program (target 30 MB): %s\n",
                huge.medianMs, aboveIdleMb, huge.medianMs <= 100 && aboveIdleMb <= 30 ? "both met" : "NOT MET");
    return 0;
}
