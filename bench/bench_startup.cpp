// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times Kelvo's start-up from the outside: from the exec of the program to
// its main window being mapped on the X display, seen on a connection of our
// own, then ends the program with SIGTERM as a session end would. A 48-Mpixel
// PNG named in WIN.INI may hold the window back by no more than the floor's
// decode of the part its preview shows.

#include "benchutil.h"
#include "bmpfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef KELVO_EXECUTABLE
#define KELVO_EXECUTABLE "kelvo"
#endif
#ifndef KELVO_FLOORSETTER
#define KELVO_FLOORSETTER "floorsetter"
#endif

namespace {

constexpr int Runs = 10;
constexpr int MapTimeoutMs = 20000;
constexpr int CloseTimeoutMs = 10000;

using bench::nowMs;

struct Run {
    double shownMs = 0;
    long peakKb = 0;  // of the whole run of the program
    bool shown = false;
    bool closedOnSigterm = false;
    int exitCode = -1;
};

class Watcher {
public:
    Watcher() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            return;
        XSelectInput(display_.get(), DefaultRootWindow(display_.get()), SubstructureNotifyMask);
        pidAtom_ = XInternAtom(display_.get(), "_NET_WM_PID", False);
        motifHintsAtom_ = XInternAtom(display_.get(), "_MOTIF_WM_HINTS", False);
        XSync(display_.get(), False);
    }

    [[nodiscard]] bool isOpen() const { return display_.isValid(); }

    // Waits for a top-level window of `pid` that is no dialog to be mapped;
    // gives up when the program ends first or after `timeoutMs`.
    [[nodiscard]] bool waitForMainWindow(pid_t pid, int timeoutMs)
    {
        const double deadline = nowMs() + timeoutMs;
        while (nowMs() < deadline) {
            while (XPending(display_.get()) > 0) {
                XEvent event;
                XNextEvent(display_.get(), &event);
                if (event.type == MapNotify && isMainWindowOf(event.xmap.window, pid))
                    return true;
            }
            siginfo_t ended{};
            if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
                return false;
            pollfd fd{ConnectionNumber(display_.get()), POLLIN, 0};
            poll(&fd, 1, 50);
        }
        return false;
    }

private:
    bool isMainWindowOf(Window window, pid_t pid)
    {
        const std::vector<unsigned long> pids = longsProperty(window, pidAtom_, 1);
        Window owner = None;
        return pids.size() == 1 && pid_t(pids[0]) == pid && !XGetTransientForHint(display_.get(), window, &owner) &&
               isDecorated(window);
    }

    // The splash window maps first and has no frame; the main window has one.
    bool isDecorated(Window window)
    {
        const std::vector<unsigned long> hints = longsProperty(window, motifHintsAtom_, 5);
        constexpr unsigned long decorationsGiven = 2;
        return hints.size() < 3 || !(hints[0] & decorationsGiven) || hints[2] != 0;
    }

    // Up to `most` values of a 32-bit property; none when it is absent.
    std::vector<unsigned long> longsProperty(Window window, Atom atom, long most)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        const bool answered = XGetWindowProperty(display_.get(), window, atom, 0, most, False, AnyPropertyType, &type,
                                                 &format, &count, &after, &data) == Success;
        const X11Data<unsigned char> owned(data);
        if (answered && owned && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        return values;
    }

    X11Display display_;
    Atom pidAtom_ = None;
    Atom motifHintsAtom_ = None;
};

// Waits for the program to end, `timeoutMs` at most, and fills in how.
bool reap(pid_t pid, int timeoutMs, Run& run)
{
    const double deadline = nowMs() + timeoutMs;
    do {
        int status = 0;
        rusage usage{};
        const pid_t got = wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) {
            run.peakKb = usage.ru_maxrss;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (got < 0 && errno != EINTR)
            return false;
        usleep(2000);
    } while (nowMs() < deadline);
    return false;
}

// One start of the program in a fresh Windows directory holding `winIni`.
// Its output goes to `log`, so that warnings do not break up the tables.
Run startOnce(const QString& program, const QDir& scratch, const QByteArray& winIni, const QString& log,
              Watcher& watcher)
{
    Run run;
    QTemporaryDir windows(scratch.filePath(QStringLiteral("windir-XXXXXX")));
    QFile ini(windows.filePath(QStringLiteral("WIN.INI")));
    if (!windows.isValid() || !ini.open(QIODevice::WriteOnly) || ini.write(winIni) != winIni.size())
        return run;
    ini.close();
    qputenv("KELVO_WINDIR", QFile::encodeName(windows.path()));
    const double start = nowMs();
    const pid_t pid = bench::startProgram({program}, log, true);
    if (pid < 0)
        return run;
    run.shown = watcher.waitForMainWindow(pid, MapTimeoutMs);
    run.shownMs = nowMs() - start;
    kill(pid, SIGTERM);
    run.closedOnSigterm = reap(pid, CloseTimeoutMs, run);
    if (!run.closedOnSigterm) {
        kill(pid, SIGKILL);
        reap(pid, CloseTimeoutMs, run);
    }
    return run;
}

double medianShown(const QList<Run>& runs)
{
    QList<double> times;
    for (const Run& r : runs)
        times.append(r.shownMs);
    std::sort(times.begin(), times.end());
    return times.isEmpty() ? 0 : times[times.size() / 2];
}

// The part of an 8000x6000 picture that the preview shows on the benchmark's
// 1280x1024 screen, in the floor setter's terms: the picture at its size in
// the preview, the part's place and size in it (what bench_preview reports).
const QStringList HugePreviewPart{QStringLiteral("1807"), QStringLiteral("1355"), QStringLiteral("759"),
                                  QStringLiteral("562"),  QStringLiteral("289"),  QStringLiteral("231")};

// The floor setter's decode of that part, median of `Runs` after a warm-up
// (its own figure, printed on its output); 0 when it fails.
double floorPreviewMs(const QString& picture, const QDir& scratch)
{
    const QString output = scratch.filePath(QStringLiteral("floor-output"));
    const QStringList argv =
        QStringList{QStringLiteral(KELVO_FLOORSETTER), QStringLiteral("preview"), picture} + HugePreviewPart;
    QList<double> times;
    for (int i = 0; i <= Runs; ++i) {
        if (!bench::waitForChild(bench::startProgram(argv, output, false), nowMs()).ok)
            return 0;
        QFile reported(output);
        if (!reported.open(QIODevice::ReadOnly))
            return 0;
        if (i > 0)
            times.append(reported.readAll().split(' ').value(0).toDouble());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One row: median, min and max time to the window shown, over the runs.
bool printRow(const QString& name, const QList<Run>& runs, const QString& note)
{
    QList<double> times;
    long peakKb = 0;
    for (const Run& r : runs) {
        if (!r.shown || !r.closedOnSigterm || r.exitCode != 0) {
            std::printf("| %s | failed | | | | %s; program exit %d%s |\n", qPrintable(name),
                        r.shown ? "window shown" : "no window shown", r.exitCode,
                        r.closedOnSigterm ? "" : ", killed after SIGTERM went unanswered");
            return false;
        }
        times.append(r.shownMs);
        peakKb = std::max(peakKb, r.peakKb);
    }
    std::sort(times.begin(), times.end());
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %s |\n", qPrintable(name), times[times.size() / 2], times.front(),
                times.back(), peakKb / 1024.0, qPrintable(note));
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR [KELVO]\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argc > 2 ? argv[2] : KELVO_EXECUTABLE);
    QTemporaryDir scratchDir(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("startup-XXXXXX")));
    if (!scratchDir.isValid()) {
        std::fprintf(stderr, "bench_startup: cannot make a scratch directory in %s\n", argv[1]);
        return 1;
    }
    const QDir scratch(scratchDir.path());
    const QString bitmap = scratch.filePath(QStringLiteral("wallpaper.bmp"));
    const QString png = scratch.filePath(QStringLiteral("wallpaper.png"));
    if (!bench::write24(bitmap, 1024, 768) || !bench::writePicture(png, 8000, 6000, "png", -1, bench::Texture::Grain)) {
        std::fprintf(stderr, "bench_startup: cannot write the wallpapers in %s\n", qPrintable(scratch.path()));
        return 1;
    }
    Watcher watcher;
    if (!watcher.isOpen()) {
        std::fprintf(stderr, "bench_startup: no X display; run it under scripts/with-xvfb.sh\n");
        return 1;
    }

    struct Case {
        QString name;
        QByteArray winIni;
    };
    const QList<Case> cases{
        {QStringLiteral("WIN.INI names a 24-bit 1024x768 bitmap"),
         "[Desktop]\r\nWallPaper=" + QFile::encodeName(bitmap) + "\r\nWallPaperOriginX=0\r\nWallPaperOriginY=0\r\n"},
        {QStringLiteral("WIN.INI names no bitmap"), QByteArrayLiteral("[Desktop]\r\nWallPaper=(なし)\r\n")},
        {QStringLiteral("WIN.INI names an 8000x6000 PNG (48 Mpixel)"),
         "[Desktop]\r\nWallPaper=" + QFile::encodeName(png) + "\r\nWallPaperOriginX=0\r\nWallPaperOriginY=0\r\n"},
    };
    const QString log = scratch.filePath(QStringLiteral("kelvo.log"));
    std::printf("\n### Start-up of %s to its main window shown\n\n"
                "| case | median ms | min ms | max ms | peak MB | note |\n|---|---:|---:|---:|---:|---|\n",
                qPrintable(QFileInfo(program).fileName()));
    bool allOk = true;
    QList<double> medians;
    for (const Case& c : cases) {
        (void)startOnce(program, scratch, c.winIni, log, watcher);  // warm-up: loader and font caches
        QList<Run> runs;
        for (int i = 0; i < Runs; ++i)
            runs.append(startOnce(program, scratch, c.winIni, log, watcher));
        allOk =
            printRow(c.name, runs, QStringLiteral("%1 runs after one warm-up; exec to MapNotify").arg(Runs)) && allOk;
        medians.append(medianShown(runs));
    }
    const double floorMs = floorPreviewMs(png, scratch);
    allOk = allOk && floorMs > 0;
    const double allowedMs = medians.value(0) + floorMs;
    std::printf("\nThe 48-Mpixel PNG: main window after %.1f ms; the bitmap's start-up %.1f ms plus the floor's decode "
                "of the part the preview shows, %.1f ms, is %.1f ms: %s\n",
                medians.value(2), medians.value(0), floorMs, allowedMs,
                floorMs > 0 && medians.value(2) <= allowedMs ? "met" : "not met");
    if (!allOk) {
        QFile output(log);
        if (output.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "bench_startup: output of the program:\n%s\n", output.readAll().constData());
        return 1;
    }
    return 0;
}
