// Sets the desktop wallpaper with kelvo-desktop and, for comparison, with feh
// and hsetroot, on the same X display, bitmaps and origin. Each run is the
// whole program, from fork to its exit, with the peak memory the kernel
// reports for it; afterwards the root pixmap is sampled to see that the
// bitmap landed where it should.

#include "benchroot.h"
#include "benchutil.h"
#include "bmpfixtures.h"

#include <QDir>
#include <QFile>
#include <QHash>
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

struct Case {
    QSize size;
    double targetRatio;  // kelvo-desktop's time over feh's, at most
};

QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString ratioNote(const bench::Result& r, const bench::Result& feh)
{
    if (!r.ok || !feh.ok)
        return {};
    return QStringLiteral("; %1x feh").arg(r.medianMs / feh.medianMs, 0, 'f', 2);
}

// One row per installed setter; the results by setter name.
QHash<QString, bench::Result> benchBitmap(QSize size, const QString& bitmap, const QList<Setter>& all,
                                          const bench::DesktopRoot& root, const QByteArray& log)
{
    QHash<QString, bench::Result> results;
    const QSize onScreen = (QRect(Origin, size) & QRect(QPoint(0, 0), root.size())).size();
    bench::printRow(QStringLiteral("bare Xlib setter ") + sizeName(size), measure([onScreen] {
                        return bench::runForked([onScreen] { return bench::bareRootSetter(onScreen); });
                    }),
                    QStringLiteral("forked, no exec: %1 sent; what any setter pays here").arg(sizeName(onScreen)));
    for (const Setter& s : all) {
        if (s.program.isEmpty())
            continue;
        const bench::Result r = measureProgram(s.command(s.program, bitmap), log);
        const bool placed = r.ok && bench::showsBitmapAt(root, size, s.origin(root.size(), size));
        QString note = s.note + (placed ? QStringLiteral("; picture checked") : QStringLiteral("; PICTURE WRONG"));
        if (s.name != Feh)
            note += ratioNote(r, results.value(Feh));
        bench::printRow(s.name + QLatin1Char(' ') + sizeName(size), r, note);
        results.insert(s.name, r);
    }
    return results;
}

QString verdict(const Case& c, const QHash<QString, bench::Result>& results)
{
    const bench::Result kelvo = results.value(KelvoDesktop);
    const bench::Result feh = results.value(Feh);
    const QString name = KelvoDesktop + QLatin1Char(' ') + sizeName(c.size);
    if (!kelvo.ok || !feh.ok)
        return name + QStringLiteral(": no comparison (kelvo-desktop or feh missing or failed)");
    const double ratio = kelvo.medianMs / feh.medianMs;
    const double peakMb = kelvo.peakKb / 1024.0;
    const auto met = [](bool yes) { return yes ? QStringLiteral("met") : QStringLiteral("NOT MET"); };
    return name + QStringLiteral(": %1x feh's time (target at most %2x: %3), peak %4 MB (target under %5 MB: %6)")
                      .arg(ratio, 0, 'f', 2)
                      .arg(c.targetRatio)
                      .arg(met(ratio <= c.targetRatio))
                      .arg(peakMb, 0, 'f', 1)
                      .arg(TargetPeakMb)
                      .arg(met(peakMb < TargetPeakMb));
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

    const QList<Case> cases{{{1024, 768}, 0.4}, {{3840, 2160}, 0.4}, {{8000, 6000}, 0.15}};
    QStringList verdicts;
    bool allRan = true;
    for (const Case& c : cases) {
        const QString bitmap = scratch.filePath(QStringLiteral("wallpaper-%1.bmp").arg(sizeName(c.size)));
        if (!bench::write24(bitmap, c.size.width(), c.size.height()) ||
            !bench::writeWallpaperWinIni(scratch, bitmap, Origin, false)) {
            std::fprintf(stderr, "bench_wallpaper: cannot write %s\n", qPrintable(bitmap));
            return 1;
        }
        const QHash<QString, bench::Result> results = benchBitmap(c.size, bitmap, all, root, QFile::encodeName(log));
        QFile::remove(bitmap);
        for (const bench::Result& r : results)
            allRan = allRan && r.ok;
        verdicts.append(verdict(c, results));
    }
    std::printf("\n%s\n", qPrintable(verdicts.join(QLatin1Char('\n'))));
    if (!allRan) {
        QFile output(log);
        if (output.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "bench_wallpaper: output of the setters:\n%s\n", output.readAll().constData());
        return 1;
    }
    return 0;
}
