// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// LXQt's pcmanfm-qt and LXDE's pcmanfm take the wallpaper on their command
// line, which hands it to the running desktop and returns at once. Neither
// can be asked what it shows, and their settings files are written late, so
// the desktop window's own pixels tell when the picture is up.
//
// pcmanfm-qt shows the picture centred but keeps its old mode in its
// settings, so it comes back without the picture at its next start: Kelvo
// writes the mode into its settings.conf once the picture is up (and, since
// pcmanfm-qt saves its settings again when it ends, kelvo-desktop runs at
// LXQt logins too). LXDE's pcmanfm keeps the mode it is given.
//
// Each desktop window is a screen as the desktop knows it (pcmanfm-qt may span
// several RandR monitors with one window, pcmanfm has one window for each) and
// centres the picture in it. pcmanfm-qt gets the picture composed for the
// window that holds the primary monitor. pcmanfm sets only its first window
// from the command line, so on several monitors each window's picture goes
// into that window's desktop-items-N.conf and pcmanfm's desktop is started
// again to read them.

#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/desktop/sessionbus.h"
#include "platform/filesystem.h"
#include "platform/profile/profile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

// Xlib's macros clash with Qt's names: X11 headers last.
#include "platform/x11/x11handles.h"

namespace {

constexpr int commandTimeoutMs = 5000;
constexpr int shownTimeoutMs = 5000;
constexpr int pollMs = 50;
constexpr int gridSteps = 5;  // samples across each axis of the picture, corners included
constexpr int settingsSavedTimeoutMs = 2000;
constexpr int restartTimeoutMs = 15000;

// One command line and the desktop window it serves.
struct Pcmanfm {
    QString program;         // "pcmanfm-qt"
    QByteArray windowClass;  // the WM_CLASS instance of its desktop windows
    QString busName;         // empty where it owns none
    // The arguments before --set-wallpaper, for the desktop drawn by `window`.
    QStringList (*leadingArguments)(const X11DesktopWindow& window);
    // Once `file` is shown: what the desktop must be told to keep it at its
    // next start, or the reason it cannot.
    Result<> (*keepShown)(const X11DesktopWindow& window, const QString& file);
    // Each desktop window shows a picture of its own, set through its
    // settings file; else one picture, of the primary monitor's window.
    bool pictureForEachWindow;
};

QList<X11DesktopWindow> desktopWindowsOf(const QByteArray& windowClass)
{
    QList<X11DesktopWindow> windows = x11DesktopWindows();
    windows.removeIf([&](const X11DesktopWindow& w) { return !w.windowClass.contains(windowClass); });
    return windows;
}

// Runs the command and waits for it: done when it ended well, else why not.
Result<> runCommand(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(commandTimeoutMs))
        return Unexpected(QStringLiteral("cannot run %1: %2").arg(program, process.errorString()));
    if (!process.waitForFinished(commandTimeoutMs)) {
        // With no desktop to hand it to, pcmanfm stays on as one itself.
        process.kill();
        process.waitForFinished();
        return Unexpected(QStringLiteral("%1 did not finish within %2 s").arg(program).arg(commandTimeoutMs / 1000));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Unexpected(QStringLiteral("%1 failed (exit status %2): %3")
                              .arg(program)
                              .arg(process.exitCode())
                              .arg(QString::fromLocal8Bit(process.readAllStandardError().trimmed())));
    return {};
}

// The profile the running pcmanfm was started with: "--profile X",
// "--profile=X" or "-p X"; pcmanfm's own "default" without one, and
// `unknown` where its command line cannot be read.
QString profileOf(qint64 pid, const QString& unknown)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return unknown;
    const QByteArrayList args = file.readAll().split('\0');
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray& arg = args[i];
        if ((arg == "--profile" || arg == "-p") && i + 1 < args.size())
            return QString::fromLocal8Bit(args[i + 1]);
        if (arg.startsWith("--profile="))
            return QString::fromLocal8Bit(arg.mid(10));
    }
    return QStringLiteral("default");
}

QStringList noArguments(const X11DesktopWindow&)
{
    return {};
}

QStringList profileArguments(const X11DesktopWindow& window)
{
    // What an LXDE session starts it with.
    return {QStringLiteral("--profile"), profileOf(window.pid, QStringLiteral("LXDE"))};
}

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// An LXQt session starts pcmanfm-qt with the profile "lxqt".
QString lxqtProfile(qint64 pid)
{
    const bool lxqtSession = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                 .split(QLatin1Char(':'))
                                 .contains(QStringLiteral("LXQt"), Qt::CaseInsensitive);
    return profileOf(pid, lxqtSession ? QStringLiteral("lxqt") : QStringLiteral("default"));
}

QString lxqtWallpaperSetting(const QString& settings)
{
    QString buffer;
    GetPrivateProfileString(QStringLiteral("Desktop"), QStringLiteral("Wallpaper"), QString(), buffer, 4096, settings);
    return bufferText(buffer);
}

Result<> keepLxqtMode(const X11DesktopWindow& window, const QString& file)
{
    const QString settings =
        QStringLiteral("%1/pcmanfm-qt/%2/settings.conf").arg(configHome(), lxqtProfile(window.pid));
    // pcmanfm-qt saves its settings when it takes the picture: the mode goes
    // in after that save, or it would be saved over.
    const QDeadlineTimer deadline(settingsSavedTimeoutMs);
    while (lxqtWallpaperSetting(settings) != file && !deadline.hasExpired())
        QThread::msleep(pollMs);
    const ProfileWrite written = writePrivateProfileStringWithReason(
        QStringLiteral("Desktop"), QStringLiteral("WallpaperMode"), QStringLiteral("center"), settings);
    if (!written.result)
        return Unexpected(
            QStringLiteral("the picture is shown, but pcmanfm-qt would not keep it centred: %1").arg(written.reason));
    return {};
}

Result<> keepsItself(const X11DesktopWindow&, const QString&)
{
    return {};
}

const Pcmanfm lxqt{QStringLiteral("pcmanfm-qt"),
                   "pcmanfm-qt",
                   QStringLiteral("org.pcmanfm.PCManFM"),
                   noArguments,
                   keepLxqtMode,
                   false};
const Pcmanfm lxde{QStringLiteral("pcmanfm"), "pcmanfm", {}, profileArguments, keepsItself, true};

// The settings of pcmanfm's desktop window `index` (its monitor's number).
QString lxdeDesktopItems(const QString& profile, int index)
{
    return QStringLiteral("%1/pcmanfm/%2/desktop-items-%3.conf").arg(configHome(), profile).arg(index);
}

// The picture of one desktop window, centred, the same on every workspace.
Result<> writeLxdeDesktopItems(const QString& settings, const QString& picture)
{
    if (Result<> made = makeDirectories(QFileInfo(settings).path()); !made)
        return made;
    // GLib's key files read a backslash as an escape.
    const QString escaped = QString(picture).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    const std::pair<QString, QString> keys[] = {{QStringLiteral("wallpaper_mode"), QStringLiteral("center")},
                                                {QStringLiteral("wallpaper_common"), QStringLiteral("1")},
                                                {QStringLiteral("wallpaper"), escaped}};
    for (const auto& [key, value] : keys) {
        const ProfileWrite written = writePrivateProfileStringWithReason(QStringLiteral("*"), key, value, settings);
        if (!written.result)
            return Unexpected(written.reason);
    }
    return {};
}

bool anyWindowLeft(const QList<X11DesktopWindow>& old)
{
    const QList<X11DesktopWindow> now = desktopWindowsOf(lxde.windowClass);
    return std::any_of(old.begin(), old.end(), [&](const X11DesktopWindow& w) {
        return std::any_of(now.begin(), now.end(), [&](const X11DesktopWindow& n) { return n.id == w.id; });
    });
}

// pcmanfm reads its desktop's settings when the desktop starts, and keeps
// them in memory while it runs: the desktop goes off before they are written.
Result<> turnLxdeDesktopOff(const QString& profile, const QList<X11DesktopWindow>& old)
{
    if (Result<> off =
            runCommand(lxde.program, {QStringLiteral("--profile"), profile, QStringLiteral("--desktop-off")});
        !off)
        return off;
    const QDeadlineTimer deadline(restartTimeoutMs);
    while (anyWindowLeft(old)) {
        if (deadline.hasExpired())
            return Unexpected(
                QStringLiteral("pcmanfm's desktop did not go off within %1 s").arg(restartTimeoutMs / 1000));
        QThread::msleep(pollMs);
    }
    return {};
}

// A pcmanfm that drew only the desktop ended with it, so the desktop comes
// back as a process of its own, detached from Kelvo; a pcmanfm that still
// runs takes the command over.
Result<> turnLxdeDesktopOn(const QString& profile)
{
    QProcess desktop;
    desktop.setProgram(lxde.program);
    desktop.setArguments({QStringLiteral("--desktop"), QStringLiteral("--profile"), profile});
    desktop.setStandardInputFile(QProcess::nullDevice());
    desktop.setStandardOutputFile(QProcess::nullDevice());
    desktop.setStandardErrorFile(QProcess::nullDevice());
    if (!desktop.startDetached())
        return Unexpected(QStringLiteral("cannot start pcmanfm's desktop again: %1").arg(desktop.errorString()));
    return {};
}

// "DUMMY1 (1024x768 at 1280,0)", or the geometry alone where X names no output.
QString monitorNamed(QRect geometry)
{
    const QString where = QStringLiteral("%1x%2 at %3,%4")
                              .arg(geometry.width())
                              .arg(geometry.height())
                              .arg(geometry.x())
                              .arg(geometry.y());
    for (const Monitor& monitor : x11Monitors())
        if (monitor.geometry == geometry && !monitor.name.isEmpty())
            return QStringLiteral("%1 (%2)").arg(monitor.name, where);
    return where;
}

// A point of the screen and the colour the picture gives it.
struct Sample {
    QPoint at;  // in root window pixels
    QRgb colour;
};

// The picture's part that differs from the plain colour, where the bitmap lies.
QRect bitmapBox(const QImage& picture, QRgb colour)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto differs = [colour](QRgb p) { return p != colour; };
        const QRgb* end = row + picture.width();
        const QRgb* first = std::find_if(row, end, differs);
        if (first == end)
            continue;
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), differs);
        box |= QRect(QPoint(int(first - row), y), QPoint(int(last.base() - row) - 1, y));
    }
    return box;
}

// A grid over the whole picture, and the corners and centre of the bitmap.
QList<QPoint> samplePoints(const QImage& picture, QRgb colour)
{
    QList<QPoint> points;
    const QRect whole = picture.rect();
    for (int i = 0; i < gridSteps; ++i)
        for (int j = 0; j < gridSteps; ++j)
            points.append({whole.left() + whole.width() * i / (gridSteps - 1) - (i == gridSteps - 1),
                           whole.top() + whole.height() * j / (gridSteps - 1) - (j == gridSteps - 1)});
    if (const QRect box = bitmapBox(picture, colour); !box.isEmpty())
        points.append({box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight(), box.center()});
    return points;
}

std::optional<QList<Sample>> samplesOf(const PictureFile& file, QRgb colour)
{
    const QImage picture = QImage(file.path).convertToFormat(QImage::Format_RGB32);
    if (picture.size() != file.monitor.geometry.size())
        return std::nullopt;
    QList<Sample> samples;
    for (const QPoint point : samplePoints(picture, colour | 0xFF000000))
        samples.append({point + file.monitor.geometry.topLeft(), picture.pixel(point)});
    return samples;
}

// Whether `pixel` of `visual` is `colour` at the visual's precision.
bool pixelIs(unsigned long pixel, const Visual* visual, QRgb colour)
{
    const auto channelIs = [pixel](unsigned long mask, int expected) {
        if (mask == 0)
            return true;
        const int shift = std::countr_zero(mask);
        const int width = std::popcount(mask);
        const unsigned long value = (pixel & mask) >> shift;
        return width >= 8 ? (value >> (width - 8)) == unsigned(expected) : value == unsigned(expected) >> (8 - width);
    };
    return channelIs(visual->red_mask, qRed(colour)) && channelIs(visual->green_mask, qGreen(colour)) &&
           channelIs(visual->blue_mask, qBlue(colour));
}

// The rectangles of the windows stacked above `window`'s top-level window.
QList<QRect> coveringWindows(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    Window topLevel = window;
    for (;;) {
        const std::optional<X11Tree> tree = x11QueryTree(display, topLevel);
        if (!tree)
            return {};
        if (tree->parent == root || tree->parent == None)
            break;
        topLevel = tree->parent;
    }
    const std::optional<X11Tree> top = x11QueryTree(display, root);
    if (!top)
        return {};
    QList<QRect> above;
    const auto end = top->children.end();
    for (auto child = std::find(top->children.begin(), end, topLevel); child != end; ++child) {
        XWindowAttributes attributes;
        if (*child != topLevel && XGetWindowAttributes(display, *child, &attributes) &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput)
            above.append(QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                               attributes.height + 2 * attributes.border_width));
    }
    return above;
}

// What the desktop window shows at the samples that no other window covers.
class DesktopWindowPixels {
public:
    explicit DesktopWindowPixels(unsigned long window) : display_(XOpenDisplay(nullptr)), window_(window) {}

    // For each sample: whether the window shows its colour there, or nothing
    // for a sample another window covers; no list when the window is gone.
    [[nodiscard]] std::optional<QList<std::optional<bool>>> read(const QList<Sample>& samples)
    {
        if (!display_)
            return std::nullopt;
        Display* display = display_.get();
        X11ErrorTrap trap(display);
        XWindowAttributes attributes;
        int x = 0;
        int y = 0;
        Window child = None;
        if (!XGetWindowAttributes(display, window_, &attributes) ||
            !XTranslateCoordinates(display, window_, DefaultRootWindow(display), 0, 0, &x, &y, &child) || trap.failed())
            return std::nullopt;
        const QList<QRect> above = coveringWindows(display, window_);
        QList<std::optional<bool>> shown;
        for (const Sample& sample : samples) {
            const auto covered = [&](QRect r) { return r.contains(sample.at); };
            if (std::any_of(above.begin(), above.end(), covered)) {
                shown.append(std::nullopt);
                continue;
            }
            const X11OwnedImage image(
                XGetImage(display, window_, sample.at.x() - x, sample.at.y() - y, 1, 1, AllPlanes, ZPixmap));
            if (!image || trap.failed())
                return std::nullopt;
            shown.append(pixelIs(XGetPixel(image.get(), 0, 0), attributes.visual, sample.colour));
        }
        return shown;
    }

private:
    X11Display display_;
    Window window_;
};

// Desktop icons lie over a few samples: the picture is up when nearly all of
// the visible samples show it, including some of those it changes.
bool showsPicture(const QList<std::optional<bool>>& before, const QList<std::optional<bool>>& now)
{
    const qsizetype tolerance = std::max<qsizetype>(1, now.size() / 10);
    qsizetype visible = 0;
    qsizetype wrong = 0;
    qsizetype changing = 0;
    qsizetype changed = 0;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!now[i])
            continue;
        ++visible;
        wrong += !*now[i];
        if (i < before.size() && before[i] == false) {
            ++changing;
            changed += *now[i];
        }
    }
    return visible > 0 && wrong <= tolerance && (changed > 0 || changing <= tolerance);
}

class PcmanfmDesktop final : public PictureFileDesktop {
public:
    PcmanfmDesktop(QString name, const Pcmanfm& pcmanfm)
        : PictureFileDesktop(std::move(name), pcmanfm.pictureForEachWindow ? Layout::PerMonitor : Layout::Primary),
          pcmanfm_(pcmanfm)
    {
    }

private:
    // The desktop windows, the one holding the primary monitor first.
    [[nodiscard]] Result<> readMonitors(QList<Monitor>& monitors) override
    {
        windows_ = desktopWindowsOf(pcmanfm_.windowClass);
        if (windows_.isEmpty())
            return Unexpected(
                failure(QStringLiteral("%1 draws no desktop window on the X display").arg(pcmanfm_.program)));
        const QList<Monitor> x11 = x11Monitors();
        if (pcmanfm_.pictureForEachWindow) {
            // pcmanfm makes its windows in the order of its monitors' numbers.
            std::sort(windows_.begin(), windows_.end(),
                      [](const X11DesktopWindow& a, const X11DesktopWindow& b) { return a.id < b.id; });
            if (const QString bare = monitorWithoutWindow(x11); !bare.isEmpty())
                return Unexpected(
                    failure(QStringLiteral("%1 draws no desktop on the monitor %2").arg(pcmanfm_.program, bare)));
        } else {
            const QPoint primary = x11.isEmpty() ? QPoint() : x11.first().geometry.center();
            std::stable_partition(windows_.begin(), windows_.end(),
                                  [&](const X11DesktopWindow& w) { return w.geometry.contains(primary); });
        }
        monitors.clear();
        for (const X11DesktopWindow& window : windows_)
            monitors.append({{}, window.geometry, monitors.isEmpty()});
        return {};
    }

    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>&) override
    {
        if (windows_.isEmpty() || files.isEmpty())
            return Unexpected(failure(QStringLiteral("no desktop window to show the picture in")));
        if (files.size() > 1)
            return setEachWindow(files, colour);
        const X11DesktopWindow window = windows_.first();
        const PictureFile& file = files.first();
        const std::optional<QList<Sample>> samples = samplesOf(file, colour);
        if (!samples)
            return Unexpected(failure(QStringLiteral("cannot read back the picture \"%1\"").arg(file.path)));
        DesktopWindowPixels pixels(window.id);
        const auto before = pixels.read(*samples);
        if (!before)
            return Unexpected(failure(QStringLiteral("the desktop window went away")));
        const QString path = QFileInfo(file.path).absoluteFilePath();
        // "--set-wallpaper=FILE" keeps a name that starts with "-" one argument.
        const QStringList arguments =
            pcmanfm_.leadingArguments(window) +
            QStringList{QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=center")};
        // Neither pcmanfm can be asked what it shows, nor put back: from here
        // on a failure keeps the picture it may show.
        handingOver();
        if (const Result<> ran = runCommand(pcmanfm_.program, arguments); !ran)
            return Unexpected(failure(ran.error()));
        aboutToReadBack();
        if (Result<> shown = waitUntilShown(pixels, *samples, *before); !shown)
            return shown;
        if (Result<> kept = pcmanfm_.keepShown(window, path); !kept)
            return Unexpected(failure(kept.error()));
        return {};
    }

    // The first monitor no desktop window holds the centre of, by name.
    [[nodiscard]] QString monitorWithoutWindow(const QList<Monitor>& x11) const
    {
        for (const Monitor& monitor : x11) {
            const QPoint centre = monitor.geometry.center();
            if (std::none_of(windows_.begin(), windows_.end(),
                             [&](const X11DesktopWindow& w) { return w.geometry.contains(centre); }))
                return monitorNamed(monitor.geometry);
        }
        return {};
    }

    // files[i] is the picture of windows_[i], pcmanfm's desktop i.
    [[nodiscard]] Result<> setEachWindow(const QList<PictureFile>& files, QRgb colour)
    {
        QList<QList<Sample>> samples;
        for (const PictureFile& file : files) {
            const std::optional<QList<Sample>> each = samplesOf(file, colour);
            if (!each)
                return Unexpected(failure(QStringLiteral("cannot read back the picture \"%1\"").arg(file.path)));
            samples.append(*each);
        }
        const QString profile = profileOf(windows_.first().pid, QStringLiteral("LXDE"));
        handingOver();
        if (Result<> off = turnLxdeDesktopOff(profile, windows_); !off)
            return Unexpected(failure(off.error()));
        // The desktop comes back whatever could be written.
        const Result<> written = writeEachWindowsSettings(profile, files);
        if (Result<> on = turnLxdeDesktopOn(profile); !on)
            return Unexpected(failure(on.error()));
        if (!written)
            return written;
        aboutToReadBack();
        return waitUntilEachShown(files, samples);
    }

    [[nodiscard]] Result<> writeEachWindowsSettings(const QString& profile, const QList<PictureFile>& files) const
    {
        for (int i = 0; i < files.size(); ++i) {
            const QString settings = lxdeDesktopItems(profile, i);
            if (Result<> written = writeLxdeDesktopItems(settings, QFileInfo(files[i].path).absoluteFilePath());
                !written)
                return Unexpected(
                    failure(QStringLiteral("cannot set the monitor %1 in \"%2\": %3")
                                .arg(monitorNamed(files[i].monitor.geometry), settings, written.error())));
        }
        return {};
    }

    // Every monitor's window shows its part, or the reason names those that do not.
    [[nodiscard]] Result<> waitUntilEachShown(const QList<PictureFile>& files,
                                              const QList<QList<Sample>>& samples) const
    {
        const QDeadlineTimer deadline(restartTimeoutMs);
        QList<bool> shown(files.size(), false);
        for (;;) {
            const QList<X11DesktopWindow> windows = desktopWindowsOf(pcmanfm_.windowClass);
            for (qsizetype i = 0; i < files.size(); ++i) {
                const auto same = [&](const X11DesktopWindow& w) { return w.geometry == files[i].monitor.geometry; };
                const auto window = std::find_if(windows.begin(), windows.end(), same);
                if (shown[i] || window == windows.end())
                    continue;
                const auto now = DesktopWindowPixels(window->id).read(samples[i]);
                shown[i] = now && showsPicture({}, *now);
            }
            if (!shown.contains(false))
                return {};
            if (deadline.hasExpired())
                break;
            QThread::msleep(pollMs);
        }
        QStringList missing;
        for (qsizetype i = 0; i < files.size(); ++i)
            if (!shown[i])
                missing.append(monitorNamed(files[i].monitor.geometry));
        return Unexpected(failure(QStringLiteral("the monitor %1 did not show its part within %2 s")
                                      .arg(missing.join(QStringLiteral(", ")))
                                      .arg(restartTimeoutMs / 1000)));
    }

    [[nodiscard]] Result<> waitUntilShown(DesktopWindowPixels& pixels, const QList<Sample>& samples,
                                          const QList<std::optional<bool>>& before) const
    {
        const QDeadlineTimer deadline(shownTimeoutMs);
        std::unique_ptr<DesktopWindowPixels> replaced;
        QList<std::optional<bool>> unchanged = before;
        for (;;) {
            auto now = (replaced ? *replaced : pixels).read(samples);
            if (!now) {
                // A window manager that comes up late frames the window anew.
                const QList<X11DesktopWindow> windows = desktopWindowsOf(pcmanfm_.windowClass);
                const auto same = [&](const X11DesktopWindow& w) { return w.geometry == windows_.first().geometry; };
                const auto found = std::find_if(windows.begin(), windows.end(), same);
                if (found == windows.end())
                    return Unexpected(failure(QStringLiteral("the desktop window went away")));
                replaced = std::make_unique<DesktopWindowPixels>(found->id);
                unchanged.clear();
                continue;
            }
            if (showsPicture(unchanged, *now))
                return {};
            if (deadline.hasExpired())
                return Unexpected(
                    failure(QStringLiteral("the desktop did not show the picture within %1 s (or other windows "
                                           "cover it)")
                                .arg(shownTimeoutMs / 1000)));
            QThread::msleep(pollMs);
        }
    }

    const Pcmanfm& pcmanfm_;
    QList<X11DesktopWindow> windows_;
};

// pcmanfm-qt hands a --set-wallpaper to its running desktop over the session
// bus; without its name there, the command would change nothing.
QString lxqtUnreachable()
{
    if (sessionServiceAvailable(lxqt.busName, false))
        return {};
    return QStringLiteral("lxqt: pcmanfm-qt is not running on this session (%1 is not on the session bus)")
        .arg(lxqt.busName);
}

QString lxdeUnreachable()
{
    if (!desktopWindowsOf(lxde.windowClass).isEmpty())
        return {};
    return QStringLiteral("lxde: pcmanfm draws no desktop window on the X display");
}

}  // namespace

DesktopKind lxqtDesktopKind()
{
    return {QStringLiteral("lxqt"),
            {QStringLiteral("LXQt")},
            {"pcmanfm-qt"},
            lxqtUnreachable,
            [] { return std::make_unique<PcmanfmDesktop>(QStringLiteral("lxqt"), lxqt); },
            [] { return !desktopWindowsOf(lxqt.windowClass).isEmpty(); }};
}

DesktopKind lxdeDesktopKind()
{
    return {QStringLiteral("lxde"), {QStringLiteral("LXDE")}, {"pcmanfm"}, lxdeUnreachable, [] {
                return std::make_unique<PcmanfmDesktop>(QStringLiteral("lxde"), lxde);
            }};
}
