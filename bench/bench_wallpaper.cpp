// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sets the desktop wallpaper with kelvo-desktop and, for comparison, with feh
// and hsetroot, on the same X display, pictures and origin: 24-bit bitmaps,
// and the same pictures as JPEG and PNG, which kelvo-desktop reads through
// Qt's image plugins and feh through its own decoders. Each run is the whole
// program, from fork to its exit, with the peak memory the kernel reports for
// it; afterwards the root pixmap is sampled to see that the picture landed
// where it should.

#include "benchroot.h"
#include "benchutil.h"
#include "bmpfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 7;
const QPoint Origin(200, 100);
constexpr double TargetPeakMb = 20;
const QString Feh = QStringLiteral("feh");
const QString KelvoDesktop = QStringLiteral("kelvo-desktop");

using Spawn = bench::ChildEnd;

// Median and minimum time over `Runs` runs after one warm-up; the peak is the
// largest of all runs.
bench::Result measure(const std::function<Spawn()>& run)
{
    return bench::measureRuns(run, Runs);
}

bench::Result measureProgram(const QStringList& argv, const QByteArray& log)
{
    return measure([&] { return bench::runProgram(argv, QFile::decodeName(log)); });
}

struct Setter {
    QString name;
    QString program;  // empty when not installed
    // The command line that sets `bitmap`.
    std::function<QStringList(const QString& program, const QString& bitmap)> command;
    // Where the setter puts the bitmap's top-left corner.
    std::function<QPoint(QSize screen, QSize bitmap)> origin;
    QString note;
};

QList<Setter> setters(const QString& kelvoDesktop)
{
    const auto atOrigin = [](QSize, QSize) { return Origin; };
    const auto centred = [](QSize screen, QSize bitmap) {
        return QPoint((screen.width() - bitmap.width()) / 2, (screen.height() - bitmap.height()) / 2);
    };
    const QString geometry = QStringLiteral("+%1+%2").arg(Origin.x()).arg(Origin.y());
    return {
        {Feh, QStandardPaths::findExecutable(Feh),
         [geometry](const QString& p, const QString& b) {
             return QStringList{
                 p, QStringLiteral("--no-fehbg"), QStringLiteral("--bg-center"), QStringLiteral("--geometry"), geometry,
                 b};
         },
         atOrigin, QStringLiteral("--bg-center --geometry ") + geometry},
        {KelvoDesktop, QFile::exists(kelvoDesktop) ? kelvoDesktop : QString(),
         [](const QString& p, const QString&) { return QStringList{p}; }, atOrigin,
         QStringLiteral("WIN.INI origin %1, %2").arg(Origin.x()).arg(Origin.y())},
        {QStringLiteral("hsetroot"), QStandardPaths::findExecutable(QStringLiteral("hsetroot")),
         [](const QString& p, const QString& b) {
             return QStringList{p, QStringLiteral("-center"), b};
         },
         centred, QStringLiteral("-center: it has no offset option, so centred")},
    };
}

enum class Format { Bitmap, Jpeg, Png };

struct Case {
    QSize size;
    QList<Format> formats;
    double targetRatio;  // kelvo-desktop's time over feh's on the bitmap, at most
};

// JPEG at the quality cameras and most tools save at.
constexpr int JpegQuality = 90;
// What a picture that decodes only whole may cost beyond its decoded pixels.
constexpr double WholeDecodeAllowanceMb = 30;

QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString formatName(Format format)
{
    switch (format) {
    case Format::Bitmap:
        return QStringLiteral("24-bit BMP");
    case Format::Jpeg:
        return QStringLiteral("JPEG");
    case Format::Png:
        return QStringLiteral("PNG");
    }
    return {};
}

QString suffixOf(Format format)
{
    switch (format) {
    case Format::Bitmap:
        return QStringLiteral("bmp");
    case Format::Jpeg:
        return QStringLiteral("jpg");
    case Format::Png:
        return QStringLiteral("png");
    }
    return {};
}

QString pictureName(Format format, QSize size)
{
    return formatName(format) + QLatin1Char(' ') + sizeName(size);
}

// Every picture has a photograph's grain, so that a JPEG of it is as large as
// a camera's.
constexpr bench::Texture Texture = bench::Texture::Grain;

bool writeFixture(Format format, QSize size, const QString& path)
{
    switch (format) {
    case Format::Bitmap:
        return bench::write24(path, size.width(), size.height(), Texture);
    case Format::Jpeg:
        return bench::writePicture(path, size.width(), size.height(), "jpeg", JpegQuality, Texture);
    case Format::Png:
        return bench::writePicture(path, size.width(), size.height(), "png", -1, Texture);
    }
    return false;
}

// The colours the picture in `file` holds: the write24 pattern where the
// format keeps it exactly, else what the file decodes to.
bench::PictureColour coloursOf(Format format, QSize size, const QString& file)
{
    if (format == Format::Jpeg)
        return [file](QPoint p) { return bench::decodedPixel(file, p); };
    return [size](QPoint p) { return std::optional<quint32>(bench::write24Pixel(size, p, Texture)); };
}

// Qt's image readers refuse a picture whose decoded pixels would take more
// than 128 MB (an 8000x6000 ARGB32 picture is 183 MB) unless told otherwise.
constexpr int AllocationLimitMb = 1024;

// How far a setter's colours may be from coloursOf's. JPEG decoders differ by
// a few levels in their inverse DCT and chroma upsampling; the grain between
// neighbouring pixels is larger, so a picture a pixel off is still caught.
int toleranceOf(Format format)
{
    return format == Format::Jpeg ? 12 : 2;
}

// What any setter that reads the picture through Qt's plugins pays to decode
// it: the part on screen, clipped by the plugin where it can, else decoded
// whole and cut, as Qt's reader does; never refused for its size.
bool decodeOnScreen(const QString& file, QRect onScreen)
{
    QImageReader::setAllocationLimit(AllocationLimitMb);
    QImageReader reader(file);
    reader.setClipRect(onScreen);
    return reader.read().size() == onScreen.size();
}

QString ratioNote(const bench::Result& r, const bench::Result& feh)
{
    if (!r.ok || !feh.ok)
        return {};
    return QStringLiteral("; %1x feh").arg(r.medianMs / feh.medianMs, 0, 'f', 2);
}

const QString BareXlib = QStringLiteral("bare Xlib");
const QString QtDecode = QStringLiteral("Qt decode");

struct Picture {
    Format format;
    QSize size;
    QString file;
    qint64 bytes = 0;  // the file's size, kept once it is gone
};

// One row per installed setter, after the floors for this picture; the
// results by setter name (and BareXlib, QtDecode).
QHash<QString, bench::Result> benchPicture(const Picture& p, const QList<Setter>& all, const bench::DesktopRoot& root,
                                           const QByteArray& log, const bench::Result& kelvoOnBitmap)
{
    QHash<QString, bench::Result> results;
    const QRect onScreen = QRect(Origin, p.size) & QRect(QPoint(0, 0), root.size());
    const QString name = pictureName(p.format, p.size);
    const bench::Result bare =
        measure([size = onScreen.size()] { return bench::runForked([size] { return bench::bareRootSetter(size); }); });
    bench::printRow(
        BareXlib + QStringLiteral(" setter ") + sizeName(p.size), bare,
        QStringLiteral("forked, no exec: %1 sent; what any setter pays here").arg(sizeName(onScreen.size())));
    results.insert(BareXlib, bare);
    if (p.format != Format::Bitmap) {
        const QRect part = onScreen.translated(-Origin);
        const bench::Result decode =
            measure([&] { return bench::runForked([&] { return decodeOnScreen(p.file, part); }); });
        bench::printRow(
            QtDecode + QStringLiteral(" of ") + name, decode,
            QStringLiteral("forked, no exec: QImageReader, clip %1 (on screen)").arg(sizeName(part.size())));
        results.insert(QtDecode, decode);
    }
    const bench::PictureColour colours = coloursOf(p.format, p.size, p.file);
    for (const Setter& s : all) {
        if (s.program.isEmpty())
            continue;
        const bench::Result r = measureProgram(s.command(s.program, p.file), log);
        const bool placed =
            r.ok && bench::showsPictureAt(root, p.size, s.origin(root.size(), p.size), colours, toleranceOf(p.format));
        QString note = s.note + (placed ? QStringLiteral("; picture checked") : QStringLiteral("; PICTURE WRONG"));
        if (s.name != Feh)
            note += ratioNote(r, results.value(Feh));
        if (s.name == KelvoDesktop && p.format != Format::Bitmap && kelvoOnBitmap.ok && r.ok)
            note += QStringLiteral("; %1x the bitmap's").arg(r.medianMs / kelvoOnBitmap.medianMs, 0, 'f', 2);
        bench::printRow(s.name + QLatin1Char(' ') + name, r, note);
        results.insert(s.name, placed ? r : bench::Result{});
    }
    return results;
}

QString met(bool yes)
{
    return yes ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

QString verdict(const Case& c, const QHash<QString, bench::Result>& results)
{
    const bench::Result kelvo = results.value(KelvoDesktop);
    const bench::Result feh = results.value(Feh);
    const QString name = KelvoDesktop + QLatin1Char(' ') + pictureName(Format::Bitmap, c.size);
    if (!kelvo.ok || !feh.ok)
        return name + QStringLiteral(": no comparison (kelvo-desktop or feh missing or failed)");
    const double ratio = kelvo.medianMs / feh.medianMs;
    const double peakMb = kelvo.peakKb / 1024.0;
    return name + QStringLiteral(": %1x feh's time (target at most %2x: %3), peak %4 MB (target under %5 MB: %6)")
                      .arg(ratio, 0, 'f', 2)
                      .arg(c.targetRatio)
                      .arg(met(ratio <= c.targetRatio))
                      .arg(peakMb, 0, 'f', 1)
                      .arg(TargetPeakMb)
                      .arg(met(peakMb < TargetPeakMb));
}

// A PNG decodes only whole: kelvo-desktop may hold the decoded picture once,
// and little more.
QString wholeDecodeCheck(QSize size, const bench::Result& kelvo)
{
    const QString name = KelvoDesktop + QLatin1Char(' ') + pictureName(Format::Png, size);
    if (!kelvo.ok)
        return name + QStringLiteral(": no result");
    const double decodedMb = double(size.width()) * size.height() * 4 / 1048576.0;
    const double peakMb = kelvo.peakKb / 1024.0;
    const bool within = peakMb <= decodedMb + WholeDecodeAllowanceMb;
    return name + QStringLiteral(": peak %1 MB, the decoded picture %2 MB + %3 MB: %4")
                      .arg(peakMb, 0, 'f', 1)
                      .arg(decodedMb, 0, 'f', 1)
                      .arg(WholeDecodeAllowanceMb)
                      .arg(within ? QStringLiteral("within") : QStringLiteral("BEYOND"));
}

QString cell(const bench::Result& r)
{
    if (!r.ok)
        return QStringLiteral("-");
    return QStringLiteral("%1 ms, %2 MB").arg(r.medianMs, 0, 'f', 1).arg(r.peakKb / 1024.0, 0, 'f', 1);
}

// One line per picture: the floors, kelvo-desktop and feh side by side.
using Outcome = QPair<Picture, QHash<QString, bench::Result>>;

void printSummary(const QList<Outcome>& rows)
{
    std::printf("\n| picture | file MB | bare Xlib | Qt decode | kelvo-desktop | feh | kelvo-desktop / feh |\n"
                "|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [p, results] : rows) {
        const bench::Result feh = results.value(Feh);
        const bench::Result kelvo = results.value(KelvoDesktop);
        const QString ratio =
            kelvo.ok && feh.ok ? QString::number(kelvo.medianMs / feh.medianMs, 'f', 2) : QStringLiteral("-");
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(pictureName(p.format, p.size)),
                    qPrintable(QString::number(p.bytes / 1048576.0, 'f', 1)), qPrintable(cell(results.value(BareXlib))),
                    qPrintable(cell(results.value(QtDecode))), qPrintable(cell(kelvo)), qPrintable(cell(feh)),
                    qPrintable(ratio));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR KELVO_DESKTOP\n", argv[0]);
        return 2;
    }
    QTemporaryDir scratchDir(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("wallpaper-XXXXXX")));
    if (!scratchDir.isValid()) {
        std::fprintf(stderr, "bench_wallpaper: cannot make a scratch directory in %s\n", argv[1]);
        return 1;
    }
    const QDir scratch(scratchDir.path());
    const QList<Setter> all = setters(QString::fromLocal8Bit(argv[2]));
    bench::DesktopRoot root;
    if (!root.isOpen()) {
        std::fprintf(stderr, "bench_wallpaper: no X display; run it under scripts/with-xvfb.sh\n");
        return 1;
    }
    // The setters' output goes to a log, so that their warnings do not break
    // up the table; kelvo-desktop reads the WIN.INI beside it.
    const QString log = scratch.filePath(QStringLiteral("setters.log"));
    qputenv("KELVO_WINDIR", QFile::encodeName(scratch.path()));

    bench::printHeader(QStringLiteral("Setting the desktop wallpaper, %1x%2 screen, origin +%3+%4")
                           .arg(root.size().width())
                           .arg(root.size().height())
                           .arg(Origin.x())
                           .arg(Origin.y()));
    bench::printRow(QStringLiteral("fork and exec of /bin/true"),
                    measureProgram({QStringLiteral("/bin/true")}, QFile::encodeName(log)),
                    QStringLiteral("the floor of every row"));
    const QString kelvoDesktop = QString::fromLocal8Bit(argv[2]);
    if (QFile::exists(kelvoDesktop))
        bench::printRow(QStringLiteral("kelvo-desktop --help"),
                        measureProgram({kelvoDesktop, QStringLiteral("--help")}, QFile::encodeName(log)),
                        QStringLiteral("loading its libraries (Qt's among them) and nothing else"));
    for (const Setter& s : all)
        if (s.program.isEmpty())
            std::printf("| %s | not installed | | | skipped |\n", qPrintable(s.name));

    const QList<Case> cases{
        {{1024, 768}, {Format::Bitmap, Format::Jpeg, Format::Png}, 0.4},
        {{3840, 2160}, {Format::Bitmap}, 0.4},
        {{8000, 6000}, {Format::Bitmap, Format::Jpeg, Format::Png}, 0.15},
    };
    QStringList verdicts;
    QList<Outcome> outcomes;
    bool allRan = true;
    for (const Case& c : cases) {
        bench::Result kelvoOnBitmap;
        for (const Format format : c.formats) {
            Picture p{format, c.size,
                      scratch.filePath(QStringLiteral("wallpaper-%1.%2").arg(sizeName(c.size), suffixOf(format)))};
            if (!writeFixture(format, c.size, p.file) || !bench::writeWallpaperWinIni(scratch, p.file, Origin, false)) {
                std::fprintf(stderr, "bench_wallpaper: cannot write %s\n", qPrintable(p.file));
                return 1;
            }
            p.bytes = QFileInfo(p.file).size();
            const QHash<QString, bench::Result> results =
                benchPicture(p, all, root, QFile::encodeName(log), kelvoOnBitmap);
            QFile::remove(p.file);
            for (const bench::Result& r : results)
                allRan = allRan && r.ok;
            if (format == Format::Bitmap) {
                kelvoOnBitmap = results.value(KelvoDesktop);
                verdicts.append(verdict(c, results));
            }
            if (format == Format::Png)
                verdicts.append(wholeDecodeCheck(c.size, results.value(KelvoDesktop)));
            outcomes.append({p, results});
        }
    }
    printSummary(outcomes);
    std::printf("\n%s\n", qPrintable(verdicts.join(QLatin1Char('\n'))));
    if (!allRan) {
        QFile output(log);
        if (output.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "bench_wallpaper: output of the setters:\n%s\n", output.readAll().constData());
        return 1;
    }
    return 0;
}
