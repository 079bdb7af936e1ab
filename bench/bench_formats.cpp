// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sets pictures of every format Kelvo may meet with kelvo-desktop, beside the
// floor setter (the format's own C library and plain Xlib, only the part on
// screen) and feh, on the same X root and origin, side by side in one run:
// the three take turns, run after run, so that a change in the machine's load
// falls on all of them, and each ratio is the median of the runs' own ratios.
// A format kelvo-desktop or feh cannot read says so in its cell.

#include "benchroot.h"
#include "benchutil.h"
#include "bmpfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int Runs = 5;
const QPoint Origin(200, 100);
// What a setter may hold beyond the pixels it cannot help holding.
constexpr double AllowanceMb = 30;

enum class Target {
    FloorTimes15,      // at most 1.5x the floor, peak at most 30 MB
    FloorTimes13,      // at most 1.3x the floor, peak at most 30 MB
    Coefficients,      // peak at most the frame's coefficients plus 30 MB
    FehDecodedPicture  // at most feh's time, peak at most the decoded picture plus 30 MB
};

// How a picture of the format is made from the master PNG (empty: the
// master itself), and how the colours it shows are told.
struct Format {
    QString name;
    QString suffix;
    Target target;
    bool hasFloor;
    std::function<QStringList(const QString& master, const QString& out)> make;
    // A program that decodes the picture to a PNG whose colours the root is
    // checked against; empty when Qt reads the picture itself, or when it
    // keeps the master's colours exactly (tolerance 2).
    std::function<QStringList(const QString& file, const QString& png)> reference;
    int tolerance;
};

QStringList convert(const QStringList& options, const QString& master, const QString& out)
{
    return QStringList{QStringLiteral("convert"), master} + options + QStringList{out};
}

QList<Format> formats()
{
    const auto qtReads = [](const QString&, const QString&) { return QStringList(); };
    // 4:2:0 at quality 90, what cameras and most tools save.
    const QStringList jpeg{QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-sampling-factor"),
                           QStringLiteral("4:2:0")};
    const QStringList lzw{QStringLiteral("-compress"), QStringLiteral("lzw")};
    return {
        {QStringLiteral("PNG"), QStringLiteral("png"), Target::FloorTimes15, true, {}, {}, 2},
        {QStringLiteral("WebP"), QStringLiteral("webp"), Target::FloorTimes15, true,
         [](const QString& m, const QString& o) {
             return QStringList{QStringLiteral("cwebp"),
                                QStringLiteral("-quiet"),
                                QStringLiteral("-q"),
                                QStringLiteral("90"),
                                m,
                                QStringLiteral("-o"),
                                o};
         },
         qtReads, 12},
        {QStringLiteral("TIFF, strips"),
         QStringLiteral("tif"),
         Target::FloorTimes15,
         true,
         [lzw](const QString& m, const QString& o) { return convert(lzw, m, o); },
         {},
         2},
        {QStringLiteral("TIFF, tiles"),
         QStringLiteral("tiled.tif"),
         Target::FloorTimes15,
         true,
         [lzw](const QString& m, const QString& o) {
             return convert(lzw + QStringList{QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=256x256")},
                            m, o);
         },
         {},
         2},
        {QStringLiteral("JPEG, baseline"), QStringLiteral("jpg"), Target::FloorTimes13, true,
         [jpeg](const QString& m, const QString& o) { return convert(jpeg, m, o); }, qtReads, 12},
        {QStringLiteral("JPEG, progressive"), QStringLiteral("progressive.jpg"), Target::Coefficients, true,
         [jpeg](const QString& m, const QString& o) {
             return convert(jpeg + QStringList{QStringLiteral("-interlace"), QStringLiteral("JPEG")}, m, o);
         },
         qtReads, 12},
        {QStringLiteral("HEIF"), QStringLiteral("heic"), Target::FehDecodedPicture, false,
         [](const QString& m, const QString& o) {
             return QStringList{
                 QStringLiteral("heif-enc"), QStringLiteral("-q"), QStringLiteral("90"), m, QStringLiteral("-o"), o};
         },
         [](const QString& f, const QString& png) {
             return QStringList{QStringLiteral("heif-convert"), f, png};
         },
         12},
        {QStringLiteral("AVIF"), QStringLiteral("avif"), Target::FehDecodedPicture, false,
         [](const QString& m, const QString& o) {
             return QStringList{QStringLiteral("avifenc"),
                                QStringLiteral("-s"),
                                QStringLiteral("10"),
                                QStringLiteral("-j"),
                                QStringLiteral("4"),
                                m,
                                o};
         },
         [](const QString& f, const QString& png) {
             return QStringList{QStringLiteral("avifdec"), f, png};
         },
         12},
        {QStringLiteral("JPEG XL"), QStringLiteral("jxl"), Target::FehDecodedPicture, false,
         [](const QString& m, const QString& o) {
             return QStringList{QStringLiteral("cjxl"), m, o, QStringLiteral("-e"), QStringLiteral("3")};
         },
         [](const QString& f, const QString& png) {
             return QStringList{QStringLiteral("djxl"), f, png};
         },
         12},
        {QStringLiteral("SVG"),
         QStringLiteral("svg"),
         Target::FehDecodedPicture,
         false,
         {},
         [](const QString& f, const QString& png) {
             return QStringList{QStringLiteral("rsvg-convert"), QStringLiteral("-o"), png, f};
         },
         8},
    };
}

QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A drawing of flat cells of changing colours, `size` px, its viewBox a
// tenth of that: the renderer scales it.
QByteArray svgDocument(QSize size)
{
    constexpr int Columns = 7;
    constexpr int Rows = 5;
    const double cellWidth = size.width() / 10.0 / Columns;
    const double cellHeight = size.height() / 10.0 / Rows;
    QByteArray text = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      QByteArray::number(size.width()) + "\" height=\"" + QByteArray::number(size.height()) +
                      "\" viewBox=\"0 0 " + QByteArray::number(size.width() / 10.0) + ' ' +
                      QByteArray::number(size.height() / 10.0) + "\">\n";
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            text += "<rect x=\"" + QByteArray::number(c * cellWidth) + "\" y=\"" + QByteArray::number(r * cellHeight) +
                    "\" width=\"" + QByteArray::number(cellWidth) + "\" height=\"" + QByteArray::number(cellHeight) +
                    "\" fill=\"#" +
                    QByteArray::number(0x204060 + c * 0x1A0000 + r * 0x002A10, 16).rightJustified(6, '0') + "\"/>\n";
    return text + "</svg>\n";
}

struct Picture {
    QString name;
    QSize size;
    QString file;
    QString reference;  // decoded colours; empty when the file's own
    qint64 bytes = 0;
};

// Runs a tool found on the PATH.
bool run(QStringList argv, const QString& log)
{
    argv[0] = QStandardPaths::findExecutable(argv[0]);
    return !argv[0].isEmpty() && bench::runProgram(argv, log).ok;
}

// The picture of `format` at `size` in `dir`, made once: both screens' runs
// share them.
std::optional<Picture> makePicture(const Format& format, QSize size, const QDir& dir, const QString& log)
{
    const QString base = dir.filePath(QStringLiteral("picture-") + sizeName(size));
    const QString master = base + QStringLiteral(".png");
    Picture p{format.name, size, base + QLatin1Char('.') + format.suffix, {}};
    if (!QFile::exists(master) &&
        !bench::writePicture(master, size.width(), size.height(), "png", -1, bench::Texture::Grain))
        return std::nullopt;
    if (!QFile::exists(p.file)) {
        if (format.suffix == QLatin1String("svg")) {
            QFile svg(p.file);
            const QByteArray text = svgDocument(size);
            if (!svg.open(QIODevice::WriteOnly) || svg.write(text) != text.size())
                return std::nullopt;
        } else if (format.make && !run(format.make(master, p.file), log)) {
            return std::nullopt;
        }
    }
    if (format.reference) {
        const QString png = p.file + QStringLiteral(".reference.png");
        const QStringList decode = format.reference(p.file, png);
        if (decode.isEmpty())
            p.reference = p.file;
        else if (QFile::exists(png) || run(decode, log))
            p.reference = png;
        else
            return std::nullopt;
    }
    p.bytes = QFileInfo(p.file).size();
    return p;
}

struct Setter {
    QString name;
    QString program;  // empty when not installed
    std::function<QStringList(const QString& program, const QString& picture)> command;
};

const QString KelvoDesktop = QStringLiteral("kelvo-desktop");
const QString Floor = QStringLiteral("floor");
const QString Feh = QStringLiteral("feh");

QList<Setter> setters(const QString& kelvoDesktop, const QString& floor)
{
    const QString x = QString::number(Origin.x());
    const QString y = QString::number(Origin.y());
    const QString geometry = QStringLiteral("+%1+%2").arg(x, y);
    return {
        {KelvoDesktop, QFile::exists(kelvoDesktop) ? kelvoDesktop : QString(),
         [](const QString& p, const QString&) { return QStringList{p}; }},
        {Floor, QFile::exists(floor) ? floor : QString(),
         [x, y](const QString& p, const QString& f) {
             return QStringList{p, QStringLiteral("set"), f, x, y};
         }},
        {Feh, QStandardPaths::findExecutable(Feh),
         [geometry](const QString& p, const QString& f) {
             return QStringList{
                 p, QStringLiteral("--no-fehbg"), QStringLiteral("--bg-center"), QStringLiteral("--geometry"), geometry,
                 f};
         }},
    };
}

// One setter's runs of one picture.
struct SetterRuns {
    std::vector<double> ms;
    long peakKb = 0;
    bool read = true;    // every run exited 0
    bool placed = true;  // and left the picture where it belongs
    [[nodiscard]] bool ok() const { return read && placed && !ms.empty(); }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median of the runs' own ratios a / b, run by run.
std::optional<double> pairedRatio(const SetterRuns& a, const SetterRuns& b)
{
    if (!a.ok() || !b.ok() || a.ms.size() != b.ms.size())
        return std::nullopt;
    std::vector<double> ratios;
    for (size_t i = 0; i < a.ms.size(); ++i)
        ratios.push_back(a.ms[i] / b.ms[i]);
    return median(ratios);
}

bench::PictureColour coloursOf(const Picture& p)
{
    if (p.reference.isEmpty())
        return [size = p.size](QPoint at) {
            return std::optional<quint32>(bench::write24Pixel(size, at, bench::Texture::Grain));
        };
    return [file = p.reference](QPoint at) { return bench::decodedPixel(file, at); };
}

// The setters take turns: a warm-up each, then `Runs` rounds, one only when
// kelvo-desktop does not read the picture. A setter that fails a run is not
// run again for this picture.
QList<SetterRuns> measurePicture(const Picture& p, const Format& format, const QList<Setter>& all, const QString& log)
{
    QList<SetterRuns> results(all.size());
    const bench::PictureColour colours = coloursOf(p);
    for (int round = 0; round <= Runs; ++round) {
        for (int i = 0; i < all.size(); ++i) {
            const Setter& s = all[i];
            SetterRuns& r = results[i];
            if (s.program.isEmpty() || !r.read || !r.placed || (s.name == Floor && !format.hasFloor)) {
                r.read = r.read && !s.program.isEmpty() && (s.name != Floor || format.hasFloor);
                continue;
            }
            const bench::ChildEnd end = bench::runProgram(s.command(s.program, p.file), log);
            r.read = end.ok;
            if (!end.ok)
                continue;
            if (round == 0) {
                // Checked in a child on a connection of its own, so that the
                // reference decode never swells this process, whose size every
                // child starts from.
                r.placed = bench::runForked([&] {
                               const bench::DesktopRoot own;
                               return bench::showsPictureAt(own, p.size, Origin, colours, format.tolerance);
                           }).ok;
                continue;
            }
            r.ms.push_back(end.ms);
            r.peakKb = std::max(r.peakKb, end.peakKb);
        }
        // Nothing to compare with: one run of the others tells their cost.
        if (round >= 1 && !results[0].read)
            break;
    }
    return results;
}

QString cell(const SetterRuns& r, bool tried)
{
    if (!tried)
        return QStringLiteral("-");
    if (!r.read)
        return QStringLiteral("not read");
    if (!r.placed)
        return QStringLiteral("PICTURE WRONG");
    return QStringLiteral("%1 ms, %2 MB").arg(median(r.ms), 0, 'f', 1).arg(r.peakKb / 1024.0, 0, 'f', 1);
}

QString ratioCell(const std::optional<double>& ratio)
{
    return ratio ? QString::number(*ratio, 'f', 2) : QStringLiteral("-");
}

// Bytes of a 4:2:0 frame's coefficients: 2 bytes a sample, over whole MCUs.
double coefficientsMb(QSize size)
{
    const double width = (size.width() + 15) / 16 * 16;
    const double height = (size.height() + 15) / 16 * 16;
    return width * height * 1.5 * 2 / 1048576.0;
}

QString met(bool yes)
{
    return yes ? QStringLiteral("met") : QStringLiteral("not met");
}

// The target of the format's row and whether kelvo-desktop met it.
QString verdict(const Format& format, QSize size, const SetterRuns& kelvo, const std::optional<double>& toFloor,
                const std::optional<double>& toFeh)
{
    if (!kelvo.read)
        return QStringLiteral("not read");
    if (!kelvo.ok())
        return QStringLiteral("no result");
    const double peakMb = kelvo.peakKb / 1024.0;
    const double decodedMb = double(size.width()) * size.height() * 4 / 1048576.0;
    switch (format.target) {
    case Target::FloorTimes15:
    case Target::FloorTimes13: {
        const double most = format.target == Target::FloorTimes15 ? 1.5 : 1.3;
        if (!toFloor)
            return QStringLiteral("no floor");
        return QStringLiteral("%1x floor, 30 MB: %2").arg(most).arg(met(*toFloor <= most && peakMb <= AllowanceMb));
    }
    case Target::Coefficients:
        return QStringLiteral("%1 MB: %2")
            .arg(coefficientsMb(size) + AllowanceMb, 0, 'f', 0)
            .arg(met(peakMb <= coefficientsMb(size) + AllowanceMb));
    case Target::FehDecodedPicture: {
        const QString memory = QStringLiteral("%1 MB").arg(decodedMb + AllowanceMb, 0, 'f', 0);
        if (!toFeh)
            return memory + QStringLiteral(" (feh does not read it): ") + met(peakMb <= decodedMb + AllowanceMb);
        return QStringLiteral("feh's time, ") + memory + QStringLiteral(": ") +
               met(*toFeh <= 1 && peakMb <= decodedMb + AllowanceMb);
    }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR PICTURE_DIR KELVO_DESKTOP FLOORSETTER\n", argv[0]);
        return 2;
    }
    const QDir scratch(QString::fromLocal8Bit(argv[1]));
    const QDir pictures(QString::fromLocal8Bit(argv[2]));
    if (!scratch.exists() || !QDir().mkpath(pictures.path())) {
        std::fprintf(stderr, "bench_formats: cannot use %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    const QList<Setter> all = setters(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    bench::DesktopRoot root;
    if (!root.isOpen()) {
        std::fprintf(stderr, "bench_formats: no X display; run it under scripts/with-xvfb.sh\n");
        return 1;
    }
    const QString log = scratch.filePath(QStringLiteral("formats.log"));
    qputenv("KELVO_WINDIR", QFile::encodeName(scratch.path()));
    // Qt reads the reference colours of an 8000x6000 picture whole.
    QImageReader::setAllocationLimit(1024);

    // What each program costs before it reads anything.
    bench::printHeader(QStringLiteral("Loading the setters"));
    for (const Setter& s : all)
        if (!s.program.isEmpty() && s.name != Feh)
            bench::printRow(s.name + QStringLiteral(" --help"),
                            bench::measureRuns(
                                [&] {
                                    return bench::runProgram({s.program, QStringLiteral("--help")}, log);
                                },
                                Runs),
                            QStringLiteral("loading the program and its libraries, nothing read"));
    std::printf("\n### Pictures of every format on a %s root, origin +%d+%d: kelvo-desktop, the floor, feh\n\n"
                "Median of %d runs after a warm-up, the three setters taking turns; each ratio the median of the "
                "runs' own ratios; where kelvo-desktop does not read the format, one run of the others.\n\n"
                "| picture | file MB | kelvo-desktop | floor | feh | kelvo-desktop / floor | kelvo-desktop / feh "
                "| target |\n|---|---:|---:|---:|---:|---:|---:|---|\n",
                qPrintable(sizeName(root.size())), Origin.x(), Origin.y(), Runs);
    std::fflush(stdout);
    const QList<QSize> sizes{{1024, 768}, {4000, 3000}, {8000, 6000}};
    bool allRan = true;
    for (const Format& format : formats()) {
        for (const QSize size : sizes) {
            const std::optional<Picture> p = makePicture(format, size, pictures, log);
            if (!p || !bench::writeWallpaperWinIni(scratch, p->file, Origin, false)) {
                std::printf("| %s %s | | cannot be made | | | | | |\n", qPrintable(format.name),
                            qPrintable(sizeName(size)));
                allRan = false;
                continue;
            }
            const QList<SetterRuns> r = measurePicture(*p, format, all, log);
            const SetterRuns& kelvo = r[0];
            const std::optional<double> toFloor = pairedRatio(kelvo, r[1]);
            const std::optional<double> toFeh = pairedRatio(kelvo, r[2]);
            std::printf("| %s %s | %.1f | %s | %s | %s | %s | %s | %s |\n", qPrintable(format.name),
                        qPrintable(sizeName(size)), p->bytes / 1048576.0, qPrintable(cell(kelvo, true)),
                        qPrintable(cell(r[1], format.hasFloor)), qPrintable(cell(r[2], true)),
                        qPrintable(ratioCell(toFloor)), qPrintable(ratioCell(toFeh)),
                        qPrintable(verdict(format, size, kelvo, toFloor, toFeh)));
            std::fflush(stdout);
            // A setter that reads the picture but leaves it in the wrong place
            // is a fault; one that does not read the format is a row's fact.
            for (const SetterRuns& each : r)
                allRan = allRan && each.placed;
            allRan = allRan && (!format.hasFloor || r[1].ok());
        }
    }
    if (!allRan) {
        QFile output(log);
        if (output.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "bench_formats: output of the setters:\n%s\n",
                         output.readAll().right(8000).constData());
        return 1;
    }
    return 0;
}
