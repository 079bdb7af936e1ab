// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sets the desktop wallpaper with kelvo-desktop on three desktops of this
// display: the bare X root (the baseline), XFCE (xfwm4 and xfdesktop running,
// xfconfd started by the bus) and GNOME's settings (dconf on the bus, no
// shell), in a private session: home, XDG directories and a session bus of
// its own. Each run is the whole program, from fork to its exit, with the
// peak memory the kernel reports for it; the desktops take turns, round after
// round, so that the load of the machine falls on all of them alike.
//
// Then where the time goes: composing the screen and encoding it as PNG,
// measured in this process; the rest of the run; and for XFCE the desktop's
// own reload, from kelvo-desktop's exit until the screen shows the picture.
// Last, the PNG's deflate level: level 1 against stored blocks, to write and
// for xfdesktop to load.
//
// After that, XFCE beside a backdrop kept for a workspace the window manager
// does not have (numbered 1000000, or 2147483646): the apply's time, and the
// size of the file xfconfd keeps the channel in afterwards.
//
// A desktop that cannot be set says why in the table instead of a figure.

#include "benchutil.h"
#include "bmpfixtures.h"

#include "platform/desktop/desktopcomposer.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/desktop/x11desktopwindow.h"
#include "platform/desktop/xfcerow.h"
#include "platform/image/openimage.h"
#include "support/desktopsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/x11/x11handles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 7;
const QPoint Origin(200, 100);
const QRgb DesktopColour = qRgb(0, 128, 128);
constexpr double TargetRatio = 3;  // a desktop's run over the root's, at most
constexpr double TargetPeakMb = 25;
constexpr int ScreenWaitMs = 15000;
constexpr int DesktopStartMs = 20000;
constexpr int SettleMs = 1000;  // longer than xfdesktop takes to load a 4K picture
const QList<QSize> Bitmaps{{1024, 768}, {8000, 6000}};

using bench::nowMs;

QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// --- Programs, run and timed ------------------------------------------------

// A child's end, and why it failed: its last line of output, or its status.
struct Spawn : bench::ChildEnd {
    QString reason;
};

// The line a failing program ended on, or its exit status.
QString failureReason(const QString& output, int status)
{
    QFile file(output);
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QLatin1String("kelvo-desktop:")))
            return it->trimmed();
    if (!lines.isEmpty())
        return lines.last().trimmed();
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
}

// One run of `argv` in this process's environment, its output in `output`
// (replaced each run). Forked from this small process, the peak it reports
// is essentially the program's own.
Spawn runProgram(const QStringList& argv, const QString& output)
{
    const double start = nowMs();
    const pid_t pid = bench::startProgram(argv, output, false);
    Spawn spawn{bench::waitForChild(pid, start), {}};
    if (!spawn.ok)
        spawn.reason = pid < 0 ? QStringLiteral("cannot fork") : failureReason(output, spawn.status);
    return spawn;
}

// A figure, or why there is none.
struct Timing {
    bench::Result result;
    QString reason;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median and minimum over `Runs` runs after one warm-up; the peak is the
// largest of all runs.
Timing measureRuns(const std::function<Spawn()>& run)
{
    if (const Spawn warmUp = run(); !warmUp.ok)
        return {{}, warmUp.reason};
    std::vector<double> times;
    long peakKb = 0;
    for (int i = 0; i < Runs; ++i) {
        const Spawn s = run();
        if (!s.ok)
            return {{}, s.reason};
        times.push_back(s.ms);
        peakKb = std::max(peakKb, s.peakKb);
    }
    return {{median(times), *std::min_element(times.begin(), times.end()), peakKb, true}, {}};
}

// --- The screen, as an independent reader sees it ---------------------------

// The root window's contents (the desktop window on it included) on a
// connection of our own.
class ScreenReader {
public:
    ScreenReader() : display_(XOpenDisplay(nullptr)) {}
    [[nodiscard]] bool isOpen() const { return display_.isValid(); }
    [[nodiscard]] QSize size() const
    {
        Screen* screen = DefaultScreenOfDisplay(display_.get());
        return {WidthOfScreen(screen), HeightOfScreen(screen)};
    }

    // 0xRRGGBB at `point`, on a 24-bit TrueColor screen.
    [[nodiscard]] std::optional<quint32> pixel(QPoint point) const
    {
        const X11OwnedImage image(XGetImage(display_.get(), DefaultRootWindow(display_.get()), point.x(), point.y(), 1,
                                            1, AllPlanes, ZPixmap));
        if (!image)
            return std::nullopt;
        return quint32(XGetPixel(image.get(), 0, 0) & 0xFFFFFF);
    }

    // nowMs() when the pixel at `point` first passed `check`, polled every
    // millisecond; nothing when it did not within ScreenWaitMs.
    [[nodiscard]] std::optional<double> waitFor(QPoint point, const std::function<bool(quint32)>& check) const
    {
        const double deadline = nowMs() + ScreenWaitMs;
        while (nowMs() < deadline) {
            if (const std::optional<quint32> shown = pixel(point); shown && check(*shown))
                return nowMs();
            usleep(1000);
        }
        return std::nullopt;
    }

private:
    X11Display display_;
};

QRect visibleBitmap(QSize screen, QSize bitmap)
{
    return QRect(Origin, bitmap) & QRect(QPoint(0, 0), screen);
}

// Whether the screen shows the bitmap with its top-left corner at Origin:
// the corners of the part on screen and its middle.
bool screenShowsBitmap(const ScreenReader& screen, QSize bitmap)
{
    const QRect visible = visibleBitmap(screen.size(), bitmap);
    for (const QPoint at : {visible.topLeft() + QPoint(1, 1), visible.center(), visible.bottomRight() - QPoint(1, 1)}) {
        const std::optional<quint32> shown = screen.pixel(at);
        if (!shown || !bench::nearColour(*shown, bench::write24Pixel(bitmap, at - Origin)))
            return false;
    }
    return true;
}

// --- WIN.INI ------------------------------------------------------------------

// The Windows directory kelvo-desktop reads: `bitmap` (or "(None)") at Origin
// on the desktop colour.
bool writeWinIni(const QDir& dir, const QString& bitmap)
{
    QFile ini(dir.filePath(QStringLiteral("WIN.INI")));
    const QByteArray text = "[Desktop]\r\nWallpaper=" + QFile::encodeName(bitmap) +
                            "\r\nTileWallpaper=0\r\nWallPaperOriginX=" + QByteArray::number(Origin.x()) +
                            "\r\nWallPaperOriginY=" + QByteArray::number(Origin.y()) +
                            "\r\n[colors]\r\nBackground=" + QByteArray::number(qRed(DesktopColour)) + ' ' +
                            QByteArray::number(qGreen(DesktopColour)) + ' ' + QByteArray::number(qBlue(DesktopColour)) +
                            "\r\n";
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size();
}

// --- Composition and PNG, in this process -------------------------------------

// The screen as kelvo-desktop composes it for `bitmap`, handed to `work`.
bool withPicture(QSize screen, const QString& bitmap, const std::function<bool(DesktopPicture&)>& work)
{
    const OpenedImage image = openImageSource(bitmap);
    if (!image)
        return false;
    WallpaperPicture picture(screen, DesktopColour, image->get(), wallpaperOrigin(screen, (*image)->size(), Origin),
                             false);
    return work(picture);
}

bool composeOnly(QSize screen, const QString& bitmap)
{
    return withPicture(screen, bitmap, [](DesktopPicture& picture) {
        return forEachPictureRow(picture, QRect(QPoint(0, 0), picture.size()), [](const QRgb*) { return true; });
    });
}

// kelvo-desktop's own writer, at its own level, to a new file as it writes one.
bool kelvoPng(QSize screen, const QString& bitmap, const QString& path)
{
    QFile::remove(path);
    return withPicture(screen, bitmap, [&](DesktopPicture& picture) {
        return writePicturePng(picture, QRect(QPoint(0, 0), picture.size()), path);
    });
}

bool writeLevelPng(DesktopPicture& picture, const QString& path, int level)
{
    QFile::remove(path);
    return writePicturePng(picture, QRect(QPoint(0, 0), picture.size()), path, level);
}

bool levelPng(QSize screen, const QString& bitmap, const QString& path, int level)
{
    return withPicture(screen, bitmap, [&](DesktopPicture& picture) { return writeLevelPng(picture, path, level); });
}

// The desktop colour alone, the picture a reload starts from.
bool plainPng(QSize screen, const QString& path)
{
    WallpaperPicture picture(screen, DesktopColour, nullptr, {}, false);
    return writeLevelPng(picture, path, 1);
}

// One call of `work` in a forked child, timed like a program from fork to
// exit, with the child's peak memory. Every picture is drawn in such a child:
// QPainter's thread pool, once started here, would not exist in a later
// child, and its first drawing there would wait for it for ever.
Spawn runForked(const std::function<bool()>& work)
{
    const double start = nowMs();
    Spawn spawn{bench::waitForChild(bench::startCall(work), start), {}};
    if (!spawn.ok)
        spawn.reason = QStringLiteral("the call failed");
    return spawn;
}

// Runs taking turns, round after round, so that all see the same load on the
// machine: the median of `Runs` rounds after a warm-up round. One that fails
// keeps its reason and drops out.
struct Entrant {
    std::function<Spawn()> run;
    Timing* result;
    int settleMs = 0;  // waited after each run, for what it leaves to others
};

void measureRounds(const QList<Entrant>& entrants, int runs = Runs)
{
    std::vector<std::vector<double>> times(size_t(entrants.size()));
    std::vector<long> peaks(size_t(entrants.size()), 0);
    for (int round = 0; round <= runs; ++round) {
        for (qsizetype i = 0; i < entrants.size(); ++i) {
            const Entrant& e = entrants[i];
            if (!e.result->reason.isEmpty())
                continue;
            const Spawn s = e.run();
            usleep(useconds_t(e.settleMs) * 1000);
            if (!s.ok)
                e.result->reason = s.reason;
            else if (round > 0) {
                times[size_t(i)].push_back(s.ms);
                peaks[size_t(i)] = std::max(peaks[size_t(i)], s.peakKb);
            }
        }
    }
    for (qsizetype i = 0; i < entrants.size(); ++i) {
        const std::vector<double>& t = times[size_t(i)];
        if (entrants[i].result->reason.isEmpty())
            entrants[i].result->result = {median(t), *std::min_element(t.begin(), t.end()), peaks[size_t(i)], true};
    }
}

// --- The desktops -------------------------------------------------------------

// Deflate level 1 and 0 (stored blocks, what kelvo-desktop writes).
const QList<int> PngLevels{1, 0};

struct PngLevelFigures {
    QHash<int, Timing> write;  // by level, in this process
    QHash<int, qint64> bytes;
    QHash<int, Timing> load;  // xfdesktop's
};

struct Apply {
    Timing run;
    QString check;                 // what the independent reader saw
    std::optional<Timing> reload;  // XFCE: exit until the screen shows it
    std::optional<double> fullMs;  // XFCE: fork until the screen shows it
};

struct Desktop {
    QString name;                   // KELVO_DESKTOP
    QString setup;                  // what runs on the display besides the session
    QHash<QString, Apply> applies;  // by bitmap size
    QString unavailable;            // why the desktop itself could not be brought up
};

// XFCE's apply with a backdrop kept for a workspace the window manager does
// not have: the run and what xfconfd's file holds after it.
struct StaleKey {
    int workspace = -1;  // -1: no such key, the apply the others are set beside
    Timing run;
    qint64 channelBytes = -1;  // xfce4-desktop.xml as xfconfd wrote it, after one apply
    QString check;             // whether the planted key kept its value
};

const QList<int> StaleWorkspaces{-1, 1000000, 2147483646};
constexpr int StaleRuns = 3;        // a few: the file's size is the figure that matters
constexpr int StaleSettleMs = 300;  // xfdesktop's reload of the small bitmap, at 4K
constexpr qint64 BoundedBytes = 64 * 1024;

class Bench {
public:
    Bench(QDir scratch, QString kelvoDesktop) : scratch_(std::move(scratch)), kelvoDesktop_(std::move(kelvoDesktop)) {}

    [[nodiscard]] bool prepare(QString& error);
    void run();

private:
    [[nodiscard]] QString bitmapPath(QSize size) const
    {
        return scratch_.filePath(QStringLiteral("wallpaper-%1.bmp").arg(sizeName(size)));
    }
    [[nodiscard]] QString outputPath() const { return scratch_.filePath(QStringLiteral("run.log")); }
    Spawn applyOnce() { return runProgram({kelvoDesktop_}, outputPath()); }
    Spawn applyBitmap(const QString& bitmap)
    {
        if (!writeWinIni(scratch_, bitmap))
            return {{}, QStringLiteral("cannot write WIN.INI")};
        return applyOnce();
    }

    Spawn applyAs(const QString& desktop);
    [[nodiscard]] Desktop& desktop(const char* name);
    void measureDesktops();
    void measureTurns(QSize bitmap);
    [[nodiscard]] std::optional<Timing> measureReload(QSize bitmap, std::optional<double>& fullMs);
    void measurePngWrites();
    void comparePngLoads(const QString& unavailable);
    [[nodiscard]] std::optional<double> xfdesktopLoad(const QString& png, QSize bitmap, QString& reason);
    bool setXfdesktopImage(const QString& png, QString& reason);
    Spawn runXfconfQuery(const QStringList& args);
    bool plantStaleKey(int workspace);
    void removeStaleKey(int workspace);
    Spawn applyWithStaleKey(int workspace);
    void measureChannelFile(StaleKey& stale, const QString& file);
    void measureStaleKeys(const QString& configHome, const QString& unavailable);

    void printApplies() const;
    void printInProcess() const;
    void printWhereTimeGoes() const;
    void printPngLevels() const;
    void printStaleKeys() const;
    void printVerdicts() const;

    QDir scratch_;
    QString kelvoDesktop_;
    ScreenReader screen_;
    Timing processFloor_;
    Timing helpRun_;
    QHash<QString, Timing> forkFloor_, compose_, kelvoPng_;  // by bitmap size
    QHash<QString, PngLevelFigures> pngLevels_;              // by bitmap size
    int loads_ = 0;
    QString previousLoad_;
    QList<Desktop> desktops_;
    QList<StaleKey> staleKeys_;
    double staleKeysMs_ = 0;  // what the stale keys' rows added to the bench
};

bool Bench::prepare(QString& error)
{
    if (!screen_.isOpen()) {
        error = QStringLiteral("no X display; run it under scripts/with-xvfb.sh");
        return false;
    }
    for (const QSize size : Bitmaps) {
        if (!bench::write24(bitmapPath(size), size.width(), size.height())) {
            error = QStringLiteral("cannot write %1").arg(bitmapPath(size));
            return false;
        }
    }
    qputenv("KELVO_WINDIR", QFile::encodeName(scratch_.path()));
    return true;
}

Spawn Bench::applyAs(const QString& desktop)
{
    qputenv("KELVO_DESKTOP", desktop.toUtf8());
    return applyOnce();
}

// The desktops' runs and this process's composition and PNG for `bitmap`,
// in turns.
void Bench::measureTurns(QSize bitmap)
{
    const QString key = sizeName(bitmap);
    const QString path = bitmapPath(bitmap);
    const QString png = scratch_.filePath(QStringLiteral("inprocess.png"));
    const QSize screen = screen_.size();
    QList<Entrant> entrants;
    for (Desktop& d : desktops_) {
        const QString name = d.name;
        // xfdesktop reloads after kelvo-desktop has gone: not in the next run.
        entrants.append({[this, name] { return applyAs(name); }, &d.applies[key].run,
                         name == QLatin1String("xfce") ? SettleMs : 0});
    }
    entrants.append({[] { return runForked([] { return true; }); }, &forkFloor_[key]});
    entrants.append({[=] { return runForked([=] { return composeOnly(screen, path); }); }, &compose_[key]});
    entrants.append({[=] { return runForked([=] { return kelvoPng(screen, path, png); }); }, &kelvoPng_[key]});
    measureRounds(entrants);
    QFile::remove(png);
}

QString screenCheck(const ScreenReader& screen, QSize bitmap)
{
    return screenShowsBitmap(screen, bitmap) ? QStringLiteral("screen checked") : QStringLiteral("SCREEN WRONG");
}

// Apply "(None)" and wait until the sample point no longer shows the bitmap,
// then apply the bitmap and time from kelvo-desktop's exit until it shows.
std::optional<Timing> Bench::measureReload(QSize bitmap, std::optional<double>& fullMs)
{
    const QPoint sample = visibleBitmap(screen_.size(), bitmap).center();
    const quint32 expected = bench::write24Pixel(bitmap, sample - Origin);
    std::vector<double> reloads;
    std::vector<double> fulls;
    for (int i = 0; i <= Runs; ++i) {
        const Spawn cleared = applyBitmap(QStringLiteral("(None)"));
        if (!cleared.ok)
            return Timing{{}, QStringLiteral("applying no wallpaper: ") + cleared.reason};
        if (!screen_.waitFor(sample, [&](quint32 shown) { return !bench::nearColour(shown, expected); }))
            return Timing{{}, QStringLiteral("the screen kept the bitmap after an apply of no wallpaper")};
        const double start = nowMs();
        const Spawn applied = applyBitmap(bitmapPath(bitmap));
        if (!applied.ok)
            return Timing{{}, applied.reason};
        const std::optional<double> seen =
            screen_.waitFor(sample, [&](quint32 shown) { return bench::nearColour(shown, expected); });
        if (!seen)
            return Timing{{},
                          QStringLiteral("the screen did not show the bitmap within %1 s").arg(ScreenWaitMs / 1000)};
        if (i == 0)
            continue;  // the warm-up
        reloads.push_back(*seen - applied.exitedAt);
        fulls.push_back(*seen - start);
    }
    fullMs = median(fulls);
    return Timing{{median(reloads), *std::min_element(reloads.begin(), reloads.end()), 0, true}, {}};
}

QString xfconfQuery()
{
    return QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
}

// The backdrop property of the first monitor's first workspace, or of
// `workspace`.
QString backdropProperty(const char* name, int workspace = 0)
{
    const QList<Monitor> monitors = x11Monitors();
    const QString monitor = monitors.isEmpty() ? QStringLiteral("screen") : monitors.first().name;
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/%3")
        .arg(monitor, QString::number(workspace), QLatin1String(name));
}

bool Bench::setXfdesktopImage(const QString& png, QString& reason)
{
    const QString log = scratch_.filePath(QStringLiteral("xfconf-query.log"));
    const QString channel = QStringLiteral("xfce4-desktop");
    for (const QStringList& args :
         {QStringList{QStringLiteral("-c"), channel, QStringLiteral("-p"), backdropProperty("image-style"),
                      QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                      QStringLiteral("1")},
          QStringList{QStringLiteral("-c"), channel, QStringLiteral("-p"), backdropProperty("last-image"),
                      QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"),
                      png}}) {
        const Spawn set = runProgram(QStringList{xfconfQuery()} + args, log);
        if (!set.ok) {
            reason = QStringLiteral("xfconf-query: ") + set.reason;
            return false;
        }
    }
    return true;
}

// The time from setting xfdesktop's image to `png` (xfconf-query's exit)
// until the screen shows it, after the plain picture; each load is of a new
// file name, as kelvo-desktop gives.
std::optional<double> Bench::xfdesktopLoad(const QString& png, QSize bitmap, QString& reason)
{
    const QPoint sample = visibleBitmap(screen_.size(), bitmap).center();
    const quint32 expected = bench::write24Pixel(bitmap, sample - Origin);
    const QString plain = scratch_.filePath(QStringLiteral("plain.png"));
    const QString plainCopy = scratch_.filePath(QStringLiteral("plain-%1.png").arg(++loads_));
    const QString copy = scratch_.filePath(QStringLiteral("load-%1.png").arg(loads_));
    if ((!QFile::exists(plain) && !runForked([&] { return plainPng(screen_.size(), plain); }).ok) ||
        !QFile::copy(plain, plainCopy) || !QFile::copy(png, copy)) {
        reason = QStringLiteral("cannot write the pictures to load");
        return std::nullopt;
    }
    const auto removeCopies = qScopeGuard([&] {
        QFile::remove(plainCopy);
        if (!previousLoad_.isEmpty())
            QFile::remove(previousLoad_);
        previousLoad_ = copy;  // still shown until the next load
    });
    if (!setXfdesktopImage(plainCopy, reason))
        return std::nullopt;
    if (!screen_.waitFor(sample, [&](quint32 shown) { return shown == (DesktopColour & 0xFFFFFF); })) {
        reason = QStringLiteral("xfdesktop did not show the plain picture");
        return std::nullopt;
    }
    if (!setXfdesktopImage(copy, reason))
        return std::nullopt;
    const double set = nowMs();
    const std::optional<double> seen =
        screen_.waitFor(sample, [&](quint32 shown) { return bench::nearColour(shown, expected); });
    if (!seen) {
        reason = QStringLiteral("xfdesktop did not show the picture");
        return std::nullopt;
    }
    return *seen - set;
}

// Round after round, level 1 then stored, so that both levels see the same
// load on the machine: the median of `Runs` rounds after a warm-up round.
QHash<int, Timing> alternate(const std::function<std::optional<double>(int level, QString& reason)>& once)
{
    QHash<int, std::vector<double>> times;
    for (int round = 0; round <= Runs; ++round) {
        for (const int level : PngLevels) {
            QString reason;
            const std::optional<double> ms = once(level, reason);
            if (!ms) {
                QHash<int, Timing> failed;
                for (const int l : PngLevels)
                    failed[l] = {{}, reason};
                return failed;
            }
            if (round > 0)
                times[level].push_back(*ms);
        }
    }
    QHash<int, Timing> result;
    for (const int level : PngLevels) {
        const std::vector<double>& t = times[level];
        result[level] = {{median(t), *std::min_element(t.begin(), t.end()), 0, true}, {}};
    }
    return result;
}

QString levelPath(const QDir& scratch, int level)
{
    return scratch.filePath(QStringLiteral("level%1.png").arg(level));
}

void Bench::measurePngWrites()
{
    for (const QSize size : Bitmaps) {
        PngLevelFigures& figures = pngLevels_[sizeName(size)];
        figures.write = alternate([&](int level, QString& reason) -> std::optional<double> {
            const QString path = levelPath(scratch_, level);
            const Spawn write = runForked([&] { return levelPng(screen_.size(), bitmapPath(size), path, level); });
            if (!write.ok) {
                reason = QStringLiteral("cannot write the picture");
                return std::nullopt;
            }
            return write.ms;
        });
        for (const int level : PngLevels) {
            figures.bytes[level] = QFileInfo(levelPath(scratch_, level)).size();
            QFile::remove(levelPath(scratch_, level));
        }
    }
}

void Bench::comparePngLoads(const QString& unavailable)
{
    for (const QSize size : Bitmaps) {
        PngLevelFigures& figures = pngLevels_[sizeName(size)];
        if (!unavailable.isEmpty() || xfconfQuery().isEmpty()) {
            for (const int level : PngLevels)
                figures.load[level] = {{}, unavailable.isEmpty() ? QStringLiteral("no xfconf-query") : unavailable};
            continue;
        }
        for (const int level : PngLevels) {
            if (!runForked([&] {
                     return levelPng(screen_.size(), bitmapPath(size), levelPath(scratch_, level), level);
                 }).ok)
                figures.load[level] = {{}, QStringLiteral("cannot write the picture")};
        }
        if (figures.load.isEmpty())
            figures.load = alternate(
                [&](int level, QString& reason) { return xfdesktopLoad(levelPath(scratch_, level), size, reason); });
        for (const int level : PngLevels)
            QFile::remove(levelPath(scratch_, level));
    }
}

// The picture GSettings names, as gsettings itself reads it back in the
// session: a file:// URI of a picture that exists.
QString gnomeReadBack()
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                                                  QStringLiteral("picture-uri")});
    if (!gsettings.waitForFinished(10000) || gsettings.exitCode() != 0)
        return QStringLiteral("READ-BACK FAILED (gsettings)");
    QString value = QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    value.remove(QLatin1Char('\''));
    const QString path = QUrl(value).toLocalFile();
    return !path.isEmpty() && QFile::exists(path) ? QStringLiteral("gsettings read back")
                                                  : QStringLiteral("READ-BACK WRONG: ") + value;
}

Desktop& Bench::desktop(const char* name)
{
    for (Desktop& d : desktops_)
        if (d.name == QLatin1String(name))
            return d;
    return desktops_.first();
}

// One session for the three: the root needs none, and GNOME's settings do not
// mind xfdesktop on the display. The root's picture is checked before
// xfdesktop covers it.
void Bench::measureDesktops()
{
    desktops_ = {{QStringLiteral("x11-root"), QStringLiteral("nothing but the X server"), {}, {}},
                 {QStringLiteral("xfce"), QStringLiteral("xfwm4, xfdesktop; xfconfd started by the bus"), {}, {}},
                 {QStringLiteral("gnome"), QStringLiteral("dconf-service started by the bus; no shell"), {}, {}}};
    DesktopSession session;
    QString unavailable;
    if (!session.isValid())
        unavailable = QStringLiteral("no private session: ") + session.errorString();
    for (const QSize size : Bitmaps) {
        Apply& root = desktop("x11-root").applies[sizeName(size)];
        if (!writeWinIni(scratch_, bitmapPath(size)))
            root.run.reason = QStringLiteral("cannot write WIN.INI");
        else if (const Spawn s = applyAs(QStringLiteral("x11-root")); !s.ok)
            root.run.reason = s.reason;
        else
            root.check = screenCheck(screen_, size);
    }
    desktop("gnome").unavailable = unavailable;
    if (!unavailable.isEmpty())
        desktop("xfce").unavailable = unavailable;
    else if (session.start(QStringLiteral("xfwm4")) < 0 || session.start(QStringLiteral("xfdesktop")) < 0)
        desktop("xfce").unavailable = session.errorString();
    else if (!waitForDesktopWindow("xfdesktop", DesktopStartMs))
        desktop("xfce").unavailable =
            QStringLiteral("xfdesktop mapped no desktop window within %1 s").arg(DesktopStartMs / 1000);
    for (const QSize size : Bitmaps) {
        const QString key = sizeName(size);
        for (Desktop& d : desktops_)
            if (!d.unavailable.isEmpty())
                d.applies[key].run.reason = d.unavailable;
        if (!writeWinIni(scratch_, bitmapPath(size))) {
            for (Desktop& d : desktops_)
                d.applies[key].run.reason = QStringLiteral("cannot write WIN.INI");
            continue;
        }
        measureTurns(size);
        if (Apply& gnome = desktop("gnome").applies[key]; gnome.run.result.ok)
            gnome.check = applyAs(QStringLiteral("gnome")).ok ? gnomeReadBack() : QStringLiteral("LAST APPLY FAILED");
        if (Apply& xfce = desktop("xfce").applies[key]; xfce.run.result.ok) {
            qputenv("KELVO_DESKTOP", "xfce");
            xfce.reload = measureReload(size, xfce.fullMs);
            xfce.check = xfce.reload->result.ok ? screenCheck(screen_, size) : QStringLiteral("SCREEN NOT CHECKED");
        }
    }
    comparePngLoads(desktop("xfce").unavailable);
    const double staleStart = nowMs();
    measureStaleKeys(session.configHome(), desktop("xfce").unavailable);
    staleKeysMs_ = nowMs() - staleStart;
}

// --- XFCE with a stale workspace key ------------------------------------------

Spawn Bench::runXfconfQuery(const QStringList& args)
{
    return runProgram(QStringList{xfconfQuery()} + args, scratch_.filePath(QStringLiteral("xfconf-query.log")));
}

// A backdrop key as an old session may leave it, for a workspace long gone.
bool Bench::plantStaleKey(int workspace)
{
    return workspace < 0 ||
           runXfconfQuery({QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                           backdropProperty("image-style", workspace), QStringLiteral("-n"), QStringLiteral("-t"),
                           QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("5")})
               .ok;
}

void Bench::removeStaleKey(int workspace)
{
    if (workspace >= 0)
        runXfconfQuery({QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                        backdropProperty("image-style", workspace).section(QLatin1Char('/'), 0, -2),
                        QStringLiteral("-r"), QStringLiteral("-R")});
}

// One timed apply with the key planted just before it and removed after it,
// so that the cases can take turns.
Spawn Bench::applyWithStaleKey(int workspace)
{
    if (!plantStaleKey(workspace))
        return {{}, QStringLiteral("cannot plant the key: xfconf-query failed")};
    const Spawn applied = applyAs(QStringLiteral("xfce"));
    removeStaleKey(workspace);
    return applied;
}

// xfconfd writes its channels to disk as it ends: told to end after one more
// apply with the key, its file shows what that apply left in the channel.
void Bench::measureChannelFile(StaleKey& stale, const QString& file)
{
    const auto removeKey = qScopeGuard([&] { removeStaleKey(stale.workspace); });
    if (!plantStaleKey(stale.workspace)) {
        stale.check = QStringLiteral("cannot plant the key");
        return;
    }
    if (const Spawn applied = applyAs(QStringLiteral("xfce")); !applied.ok) {
        stale.check = QStringLiteral("the apply for the file failed: ") + applied.reason;
        return;
    }
    if (!endXfconfd(SIGTERM) || !QFileInfo::exists(file)) {
        stale.check = QStringLiteral("xfconfd did not end and write its file");
        return;
    }
    stale.channelBytes = QFileInfo(file).size();
    if (stale.workspace < 0)
        stale.check = QStringLiteral("nothing planted");
    else
        stale.check = ::xfconfQuery(QStringLiteral("xfce4-desktop"),
                                    backdropProperty("image-style", stale.workspace)) == QLatin1String("5")
                          ? QStringLiteral("planted key kept")
                          : QStringLiteral("PLANTED KEY CHANGED");
}

// The small bitmap, the cases taking turns; then the file after each.
void Bench::measureStaleKeys(const QString& configHome, const QString& unavailable)
{
    QString reason = unavailable;
    if (reason.isEmpty() && xfconfQuery().isEmpty())
        reason = QStringLiteral("no xfconf-query");
    else if (reason.isEmpty() && !writeWinIni(scratch_, bitmapPath(Bitmaps.first())))
        reason = QStringLiteral("cannot write WIN.INI");
    for (const int workspace : StaleWorkspaces)
        staleKeys_.append({workspace, {{}, reason}, -1, {}});
    if (!reason.isEmpty())
        return;
    QList<Entrant> entrants;
    for (StaleKey& stale : staleKeys_) {
        const int workspace = stale.workspace;
        entrants.append({[this, workspace] { return applyWithStaleKey(workspace); }, &stale.run, StaleSettleMs});
    }
    measureRounds(entrants, StaleRuns);
    const QString file = configHome + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml");
    for (StaleKey& stale : staleKeys_)
        if (stale.run.result.ok)
            measureChannelFile(stale, file);
}

// --- The tables -----------------------------------------------------------------

QString met(bool yes)
{
    return yes ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

QString cell(const QString& text)
{
    return QString(text).replace(QLatin1Char('|'), QLatin1Char('/'));
}

void printTiming(const QString& name, const Timing& t, const QString& note)
{
    if (t.result.ok)
        bench::printRow(name, t.result, note);
    else
        std::printf("| %s | failed: %s | | | %s |\n", qPrintable(name), qPrintable(cell(t.reason)), qPrintable(note));
}

void Bench::printApplies() const
{
    const QSize screen = screen_.size();
    std::printf("\n### kelvo-desktop on three desktops, %s screen, origin +%d+%d\n\n", qPrintable(sizeName(screen)),
                Origin.x(), Origin.y());
    std::printf("| case | median ms | min ms | peak MB | x x11-root | targets (at most %gx, under %g MB) | note |\n"
                "|---|---:|---:|---:|---:|---|---|\n",
                TargetRatio, TargetPeakMb);
    const auto simple = [](const QString& name, const Timing& t, const QString& note) {
        if (t.result.ok)
            std::printf("| %s | %.1f | %.1f | %.1f | | | %s |\n", qPrintable(name), t.result.medianMs, t.result.minMs,
                        t.result.peakKb / 1024.0, qPrintable(note));
        else
            std::printf("| %s | failed: %s | | | | | %s |\n", qPrintable(name), qPrintable(cell(t.reason)),
                        qPrintable(note));
    };
    simple(QStringLiteral("fork and exec of /bin/true"), processFloor_, QStringLiteral("the floor of every row"));
    simple(QStringLiteral("kelvo-desktop --help"), helpRun_, QStringLiteral("starting the program, nothing else"));
    for (const QSize size : Bitmaps) {
        const QString key = sizeName(size);
        const Timing root = desktops_.first().applies.value(key).run;
        for (const Desktop& d : desktops_) {
            const Apply a = d.applies.value(key);
            const QString name = QStringLiteral("%1, %2 bitmap").arg(d.name, key);
            if (!a.run.result.ok) {
                std::printf("| %s | failed: %s | | | | | %s |\n", qPrintable(name), qPrintable(cell(a.run.reason)),
                            qPrintable(d.setup));
                continue;
            }
            const double mb = a.run.result.peakKb / 1024.0;
            QString ratio, targets = met(mb < TargetPeakMb) + QStringLiteral(" (memory)");
            if (root.result.ok) {
                const double r = a.run.result.medianMs / root.result.medianMs;
                ratio = QString::number(r, 'f', 2);
                targets = met(r <= TargetRatio) + QStringLiteral(" (time), ") + targets;
            }
            std::printf("| %s | %.1f | %.1f | %.1f | %s | %s | %s; %s |\n", qPrintable(name), a.run.result.medianMs,
                        a.run.result.minMs, mb, qPrintable(ratio), qPrintable(targets), qPrintable(d.setup),
                        qPrintable(a.check));
        }
    }
}

void Bench::printInProcess() const
{
    bench::printHeader(QStringLiteral("The whole %1 screen composed and written as PNG in this process (a forked "
                                      "child per call, taking turns with the runs above)")
                           .arg(sizeName(screen_.size())));
    for (const QSize size : Bitmaps) {
        const QString key = sizeName(size);
        const QString at = QStringLiteral(", %1 bitmap").arg(key);
        printTiming(QStringLiteral("fork, nothing done") + at, forkFloor_.value(key),
                    QStringLiteral("the floor of the rows below"));
        printTiming(QStringLiteral("composition only") + at, compose_.value(key),
                    QStringLiteral("drawBitmapBands into a row, no file"));
        printTiming(QStringLiteral("writePicturePng()") + at, kelvoPng_.value(key),
                    QStringLiteral("kelvo-desktop's own writer, stored blocks"));
    }
}

void Bench::printWhereTimeGoes() const
{
    std::printf("\n### Where the time of a run goes, %s screen (medians, ms)\n\n"
                "| case | whole run | process start | composition | PNG encoding | root pixmap | settings and the rest "
                "| desktop's reload after exit | fork until on screen |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
                qPrintable(sizeName(screen_.size())));
    const auto ms = [](double v) { return QString::number(v, 'f', 1); };
    const double start = helpRun_.result.ok ? helpRun_.result.medianMs : 0;
    for (const QSize size : Bitmaps) {
        const QString key = sizeName(size);
        const Timing floor = forkFloor_.value(key);
        const Timing compose = compose_.value(key);
        const Timing png = kelvoPng_.value(key);
        const Timing root = desktops_.first().applies.value(key).run;
        for (const Desktop& d : desktops_) {
            if (d.name == QLatin1String("x11-root"))
                continue;
            const Apply a = d.applies.value(key);
            const QString name = QStringLiteral("%1, %2 bitmap").arg(d.name, key);
            if (!a.run.result.ok) {
                std::printf("| %s | failed: %s | | | | | | | |\n", qPrintable(name), qPrintable(cell(a.run.reason)));
                continue;
            }
            QString composition, encoding, rootPixmap, rest;
            if (floor.result.ok && compose.result.ok && png.result.ok && root.result.ok) {
                const double rootMs = root.result.medianMs - start;
                const double pngMs = png.result.medianMs - floor.result.medianMs;
                composition = ms(compose.result.medianMs - floor.result.medianMs);
                encoding = ms(png.result.medianMs - compose.result.medianMs);
                rootPixmap = ms(rootMs);
                rest = ms(a.run.result.medianMs - start - pngMs - rootMs);
            }
            QString reload = QStringLiteral("n/a (no shell)"), full;
            if (a.reload) {
                reload = a.reload->result.ok ? ms(a.reload->result.medianMs)
                                             : QStringLiteral("failed: ") + cell(a.reload->reason);
                full = a.fullMs ? ms(*a.fullMs) : QString();
            }
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(name),
                        qPrintable(ms(a.run.result.medianMs)), qPrintable(ms(start)), qPrintable(composition),
                        qPrintable(encoding), qPrintable(rootPixmap), qPrintable(rest), qPrintable(reload),
                        qPrintable(full));
        }
    }
    std::printf("\nProcess start: kelvo-desktop --help. Composition and PNG encoding: writePicturePng() in this"
                " process (composition alone, and the rest of it), less the fork of this process. Root pixmap: on X11 "
                "kelvo-desktop also sets the"
                " root pixmap after the desktop took the picture, composing the screen again; estimated as the"
                " x11-root run less the process start. Settings and the rest: what remains: reading WIN.INI, the"
                " desktop's settings and their read-back, removing older pictures. Reload: from kelvo-desktop's exit"
                " until XGetImage of the root shows the bitmap at the middle of its visible part (after an apply"
                " of no wallpaper); fork until on screen: the same from kelvo-desktop's start.\n");
}

void Bench::printPngLevels() const
{
    std::printf("\n### PNG deflate level for the %s screen: level 1 against stored (level 0)\n\n"
                "| picture | level | write ms | write min ms | file MB | xfdesktop load ms | load min ms |\n"
                "|---|---|---:|---:|---:|---:|---:|\n",
                qPrintable(sizeName(screen_.size())));
    const auto figure = [](const Timing& t, bool minimum) {
        if (!t.result.ok)
            return QStringLiteral("failed: ") + cell(t.reason);
        return QString::number(minimum ? t.result.minMs : t.result.medianMs, 'f', 1);
    };
    for (const QSize size : Bitmaps) {
        const PngLevelFigures figures = pngLevels_.value(sizeName(size));
        for (const int level : PngLevels) {
            const Timing write = figures.write.value(level);
            const Timing load = figures.load.value(level);
            std::printf("| %s bitmap | %s | %s | %s | %.1f | %s | %s |\n", qPrintable(sizeName(size)),
                        level == 0 ? "0 (stored, Kelvo's)" : "1", qPrintable(figure(write, false)),
                        qPrintable(figure(write, true)), figures.bytes.value(level) / 1048576.0,
                        qPrintable(figure(load, false)), load.result.ok ? qPrintable(figure(load, true)) : "");
        }
    }
    std::printf("\nMedians of %d rounds after a warm-up, each round level 1 then level 0, so that both see the"
                " same load on the machine. Write: composition and writePicturePng() at that level, a forked child"
                " from fork to exit. Load: from xfconf-query's exit (last-image set to a new file name) until the"
                " screen shows the picture, after a plain picture.\n",
                Runs);
}

void Bench::printStaleKeys() const
{
    std::printf("\n### XFCE with a stale workspace key, %s screen, %s bitmap\n\n"
                "| case | median ms | min ms | peak MB | x without | xfce4-desktop.xml KB | file | note |\n"
                "|---|---:|---:|---:|---:|---:|---|---|\n",
                qPrintable(sizeName(screen_.size())), qPrintable(sizeName(Bitmaps.first())));
    const Timing without = staleKeys_.isEmpty() ? Timing{} : staleKeys_.first().run;
    for (const StaleKey& stale : staleKeys_) {
        const QString name = stale.workspace < 0
                                 ? QStringLiteral("xfce, no stale key")
                                 : QStringLiteral("xfce, a backdrop kept for workspace %1").arg(stale.workspace);
        if (!stale.run.result.ok) {
            std::printf("| %s | failed: %s | | | | | | |\n", qPrintable(name), qPrintable(cell(stale.run.reason)));
            continue;
        }
        QString ratio, kb, bounded;
        if (without.result.ok)
            ratio = QString::number(stale.run.result.medianMs / without.result.medianMs, 'f', 2);
        if (stale.channelBytes >= 0) {
            kb = QString::number(stale.channelBytes / 1024.0, 'f', 1);
            bounded = stale.channelBytes < BoundedBytes ? QStringLiteral("bounded") : QStringLiteral("NOT BOUNDED");
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %s | %s | %s | %s |\n", qPrintable(name), stale.run.result.medianMs,
                    stale.run.result.minMs, stale.run.result.peakKb / 1024.0, qPrintable(ratio), qPrintable(kb),
                    qPrintable(bounded), qPrintable(cell(stale.check)));
    }
    std::printf(
        "\nMedians of %d rounds after a warm-up, the cases taking turns; the key (image-style of that workspace"
        " on the first monitor) is planted before each run and removed after it. The file: what xfconfd"
        " wrote as it ended (SIGTERM) after one more apply with the key; bounded: under %lld KB. These rows took"
        " %.1f s.\n",
        StaleRuns, static_cast<long long>(BoundedBytes / 1024), staleKeysMs_ / 1000);
}

void Bench::printVerdicts() const
{
    std::printf("\n");
    for (const QSize size : Bitmaps) {
        const QString key = sizeName(size);
        const Timing root = desktops_.first().applies.value(key).run;
        for (const Desktop& d : desktops_) {
            if (d.name == QLatin1String("x11-root"))
                continue;
            const Timing t = d.applies.value(key).run;
            const QString name = QStringLiteral("%1 %2 on %3").arg(d.name, key, sizeName(screen_.size()));
            if (!t.result.ok || !root.result.ok) {
                std::printf("%s: no figure (%s)\n", qPrintable(name),
                            qPrintable(t.result.ok ? QStringLiteral("x11-root: ") + root.reason : t.reason));
                continue;
            }
            const double ratio = t.result.medianMs / root.result.medianMs;
            const double mb = t.result.peakKb / 1024.0;
            std::printf("%s: %.2fx x11-root's time (target at most %gx: %s), peak %.1f MB (target under %g MB: %s)\n",
                        qPrintable(name), ratio, TargetRatio, qPrintable(met(ratio <= TargetRatio)), mb, TargetPeakMb,
                        qPrintable(met(mb < TargetPeakMb)));
        }
    }
}

void Bench::run()
{
    processFloor_ = measureRuns([this] { return runProgram({QStringLiteral("/bin/true")}, outputPath()); });
    helpRun_ = measureRuns([this] { return runProgram({kelvoDesktop_, QStringLiteral("--help")}, outputPath()); });
    measurePngWrites();
    measureDesktops();
    printApplies();
    printInProcess();
    printWhereTimeGoes();
    printPngLevels();
    printStaleKeys();
    printVerdicts();
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIR KELVO_DESKTOP\n", argv[0]);
        return 2;
    }
    // The private sessions' processes and gsettings are run through QProcess.
    QCoreApplication app(argc, argv);
    // The sessions' directories go in the scratch directory too: a service
    // the bus started may write its settings after its session is gone.
    qputenv("TMPDIR", argv[1]);
    QTemporaryDir scratchDir(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("desktops-XXXXXX")));
    if (!scratchDir.isValid()) {
        std::fprintf(stderr, "bench_desktops: cannot make a scratch directory in %s\n", argv[1]);
        return 1;
    }
    if (!QFile::exists(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "bench_desktops: %s is not built\n", argv[2]);
        return 1;
    }
    Bench bench(QDir(scratchDir.path()), QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
    QString error;
    if (!bench.prepare(error)) {
        std::fprintf(stderr, "bench_desktops: %s\n", qPrintable(error));
        return 1;
    }
    bench.run();
    // A desktop that could not be set says why in its row; that is a result,
    // not a failure of the benchmark.
    return 0;
}
