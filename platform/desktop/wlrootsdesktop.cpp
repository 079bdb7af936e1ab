// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The compositors built on wlroots (wayfire, labwc, river, Hyprland, and sway
// too) draw no background of their own: a client on the layer shell's
// background layer does. Kelvo learns the outputs from the compositor itself
// (wl_output, with xdg-output for their names and layout), and shows each
// output's picture with a swaybg process of its own, started detached so
// that it outlives Kelvo.
//
// Those processes are recorded by pid and start time in
// $XDG_RUNTIME_DIR/kelvo/, so that the next apply ends exactly them, once
// their successors show the new pictures; a swaybg another program started,
// or a pid used again by another process, is never ended.

#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/errnotext.h"
#include "platform/handle.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// A stalled compositor must not hang the caller.
constexpr int waylandTimeoutMs = 5000;
// How long swaybg may take to find its output and read its picture.
constexpr int swaybgReadMs = 10000;
// How long an ended swaybg may take to go.
constexpr int swaybgEndMs = 2000;
constexpr int pollSliceMs = 20;

QString wlrootsFailure(const QString& what)
{
    return QStringLiteral("wlroots: %1").arg(what);
}

// ---------------------------------------------------------------------------
// The outputs, as the compositor tells them over Wayland.

using WaylandDisplay = UniqueHandle<PointerTraits<wl_display, wl_display_disconnect>>;
using WaylandRegistry = UniqueHandle<PointerTraits<wl_registry, wl_registry_destroy>>;
using XdgOutputManager = UniqueHandle<PointerTraits<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy>>;
using XdgOutput = UniqueHandle<PointerTraits<zxdg_output_v1, zxdg_output_v1_destroy>>;

void releaseOutput(wl_output* output)
{
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output);
    else
        wl_output_destroy(output);
}
using WaylandOutput = UniqueHandle<PointerTraits<wl_output, releaseOutput>>;

// One wl_output and what it and its xdg-output said.
struct OutputState {
    WaylandOutput output;
    XdgOutput xdgOutput;  // declared last, destroyed first
    QString name;         // xdg-output's, else wl_output's (version 4)
    QString outputName;
    QPoint position;  // in the compositor's layout (logical pixels)
    QSize logicalSize;
    bool hasLogical = false;
    QSize mode;  // the current mode: physical pixels
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int scale = 1;
};

// The output's rectangle in physical pixels: its mode's size (turned as the
// output is turned), at its layout position times its scale, as sway's own
// backend lays them out.
Monitor physicalMonitor(const OutputState& state)
{
    QSize physical = state.mode;
    if (state.transform % 2 == 1)  // 90 or 270 degrees, flipped or not
        physical.transpose();
    const QSize logical = state.hasLogical ? state.logicalSize : physical / std::max(state.scale, 1);
    const double scaleX = logical.width() > 0 ? double(physical.width()) / logical.width() : 1.0;
    const double scaleY = logical.height() > 0 ? double(physical.height()) / logical.height() : 1.0;
    const QRect geometry(
        QPoint(int(std::lround(state.position.x() * scaleX)), int(std::lround(state.position.y() * scaleY))), physical);
    const QString name = state.name.isEmpty() ? state.outputName : state.name;
    return {name, geometry, geometry.topLeft() == QPoint(0, 0)};
}

// One connection to the compositor, its globals and outputs; every wait
// gives up after waylandTimeoutMs.
class WaylandConnection {
public:
    [[nodiscard]] Result<> connect();
    [[nodiscard]] bool hasGlobal(const char* interface) const { return globals_.contains(QByteArray(interface)); }
    // The outputs with a name and a size, the primary first.
    [[nodiscard]] Result<QList<Monitor>> monitors();

private:
    [[nodiscard]] Result<> roundtrip();
    [[nodiscard]] bool dispatchOnce(const QDeadlineTimer& deadline);
    void addGlobal(std::uint32_t id, const char* interface, std::uint32_t version);
    void watchOutput(OutputState& state);

    static const wl_registry_listener registryListener;
    static const wl_output_listener outputListener;
    static const zxdg_output_v1_listener xdgOutputListener;

    // Declared first, so that every proxy goes before the display.
    WaylandDisplay display_;
    WaylandRegistry registry_;
    XdgOutputManager xdgOutputManager_;
    std::vector<std::unique_ptr<OutputState>> outputs_;
    QByteArrayList globals_;
};

QString toText(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

const wl_registry_listener WaylandConnection::registryListener{
    .global = [](void* data, wl_registry*, std::uint32_t id, const char* interface,
                 std::uint32_t version) { static_cast<WaylandConnection*>(data)->addGlobal(id, interface, version); },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

const wl_output_listener WaylandConnection::outputListener{
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t transform) {
            auto* state = static_cast<OutputState*>(data);
            if (!state->hasLogical)
                state->position = QPoint(x, y);
            state->transform = transform;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
            if (flags & WL_OUTPUT_MODE_CURRENT)
                static_cast<OutputState*>(data)->mode = QSize(width, height);
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, std::int32_t factor) { static_cast<OutputState*>(data)->scale = factor; },
    .name = [](void* data, wl_output*,
               const char* name) { static_cast<OutputState*>(data)->outputName = toText(name); },
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener WaylandConnection::xdgOutputListener{
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            auto* state = static_cast<OutputState*>(data);
            state->position = QPoint(x, y);
            state->hasLogical = true;
        },
    .logical_size = [](void* data, zxdg_output_v1*, std::int32_t width,
                       std::int32_t height) { static_cast<OutputState*>(data)->logicalSize = QSize(width, height); },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void* data, zxdg_output_v1*, const char* name) { static_cast<OutputState*>(data)->name = toText(name); },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

void WaylandConnection::addGlobal(std::uint32_t id, const char* interface, std::uint32_t version)
{
    globals_.append(QByteArray(interface));
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto state = std::make_unique<OutputState>();
        state->output.reset(static_cast<wl_output*>(
            wl_registry_bind(registry_.get(), id, &wl_output_interface, std::min<std::uint32_t>(version, 4))));
        wl_output_add_listener(state->output.get(), &outputListener, state.get());
        outputs_.push_back(std::move(state));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        xdgOutputManager_.reset(static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry_.get(), id, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3))));
    }
}

void WaylandConnection::watchOutput(OutputState& state)
{
    state.xdgOutput.reset(zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_.get(), state.output.get()));
    zxdg_output_v1_add_listener(state.xdgOutput.get(), &xdgOutputListener, &state);
}

Result<> WaylandConnection::connect()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return Unexpected(wlrootsFailure(QStringLiteral("WAYLAND_DISPLAY is not set")));
    display_.reset(wl_display_connect(name.constData()));
    if (!display_)
        return Unexpected(wlrootsFailure(QStringLiteral("cannot connect to the Wayland display \"%1\": %2")
                                             .arg(QString::fromLocal8Bit(name), errnoText(errno))));
    registry_.reset(wl_display_get_registry(display_.get()));
    wl_registry_add_listener(registry_.get(), &registryListener, this);
    return roundtrip();
}

// Waits for the events the compositor has for us, up to the deadline.
bool WaylandConnection::dispatchOnce(const QDeadlineTimer& deadline)
{
    wl_display* display = display_.get();
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd entry{wl_display_get_fd(display), POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&entry, 1, int(deadline.remainingTime()));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return false;
    }
    return wl_display_read_events(display) == 0 && wl_display_dispatch_pending(display) >= 0;
}

// Done once the compositor has answered everything asked so far.
Result<> WaylandConnection::roundtrip()
{
    static const wl_callback_listener doneListener{
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    bool done = false;
    const UniqueHandle<PointerTraits<wl_callback, wl_callback_destroy>> callback(wl_display_sync(display_.get()));
    wl_callback_add_listener(callback.get(), &doneListener, &done);
    const QDeadlineTimer deadline(waylandTimeoutMs);
    while (!done)
        if (!dispatchOnce(deadline))
            return Unexpected(wlrootsFailure(QStringLiteral("the compositor does not answer")));
    return {};
}

Result<QList<Monitor>> WaylandConnection::monitors()
{
    if (xdgOutputManager_)
        for (const auto& state : outputs_)
            watchOutput(*state);
    if (Result<> answered = roundtrip(); !answered)
        return Unexpected(answered.error());
    QList<Monitor> monitors;
    for (const auto& state : outputs_) {
        const Monitor monitor = physicalMonitor(*state);
        if (monitor.name.isEmpty() || monitor.geometry.isEmpty())
            continue;
        if (monitor.primary)
            monitors.prepend(monitor);
        else
            monitors.append(monitor);
    }
    if (monitors.isEmpty())
        return Unexpected(wlrootsFailure(QStringLiteral("the compositor names no output with a size")));
    return monitors;
}

QString wlrootsUnreachable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("swaybg")).isEmpty())
        return wlrootsFailure(QStringLiteral("swaybg is not installed"));
    WaylandConnection connection;
    if (const Result<> connected = connection.connect(); !connected)
        return connected.error();
    if (!connection.hasGlobal("zwlr_layer_shell_v1"))
        return wlrootsFailure(QStringLiteral("the compositor has no layer shell for swaybg to draw on"));
    return {};
}

// ---------------------------------------------------------------------------
// The swaybg processes Kelvo started, known by pid and start time.

struct Swaybg {
    qint64 pid = 0;
    QByteArray startTime;  // in clock ticks after boot, as /proc gives it
};

// The process `pid` as /proc tells it; nothing once it is gone.
struct ProcessStatus {
    QByteArray command;
    char state = 0;
    QByteArray startTime;
    uid_t owner = 0;
};

std::optional<ProcessStatus> processStatus(qint64 pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    QFile file(QString::fromLatin1(path));
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (command) state ppid ...": the command may hold spaces and parentheses.
    const QByteArray line = file.readAll();
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QByteArrayList fields = line.mid(close + 2).split(' ');
    constexpr int startTimeField = 19;  // the 22nd of the line, counted after the command
    if (fields.size() <= startTimeField || fields[0].isEmpty())
        return std::nullopt;
    return ProcessStatus{line.mid(open + 1, close - open - 1), fields[0][0], fields[startTimeField], info.st_uid};
}

// Still the swaybg Kelvo started, and not ended.
bool isRunning(const Swaybg& swaybg)
{
    const std::optional<ProcessStatus> status = processStatus(swaybg.pid);
    return status && status->command == "swaybg" && status->startTime == swaybg.startTime &&
           status->owner == ::geteuid() && status->state != 'Z' && status->state != 'X';
}

void endAll(const QList<Swaybg>& processes)
{
    for (const Swaybg& swaybg : processes)
        if (isRunning(swaybg))
            ::kill(pid_t(swaybg.pid), SIGTERM);
    const QDeadlineTimer deadline(swaybgEndMs);
    while (std::any_of(processes.begin(), processes.end(), isRunning) && !deadline.hasExpired())
        QThread::msleep(pollSliceMs);
}

// Kelvo's directory in XDG_RUNTIME_DIR, the user's own.
Result<QString> runtimeDirectory()
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        return Unexpected(QStringLiteral("XDG_RUNTIME_DIR is not set, so the swaybg processes cannot be recorded"));
    const QString dir = base + QStringLiteral("/kelvo");
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return Unexpected(QStringLiteral("cannot make \"%1\": %2").arg(dir, errnoText(errno)));
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return Unexpected(QStringLiteral("\"%1\" is not a directory of the user's own").arg(dir));
    return dir;
}

// The record of the swaybg processes, under a lock that two applies share.
class SwaybgRecord {
public:
    [[nodiscard]] Result<> open();
    [[nodiscard]] QList<Swaybg> read() const;
    [[nodiscard]] bool write(const QList<Swaybg>& processes) const;
    // Where the `index`th new swaybg writes what it says.
    [[nodiscard]] QString logPath(int index) const { return dir_ + QStringLiteral("/swaybg-%1.log").arg(index); }

private:
    [[nodiscard]] QString path() const { return dir_ + QStringLiteral("/swaybg"); }

    QString dir_;
    FileDescriptor lock_;
};

Result<> SwaybgRecord::open()
{
    Result<QString> dir = runtimeDirectory();
    if (!dir)
        return Unexpected(dir.error());
    dir_ = *dir;
    const QByteArray lockPath = QFile::encodeName(dir_ + QStringLiteral("/swaybg.lock"));
    lock_.reset(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    int locked = -1;
    while (lock_ && (locked = ::flock(lock_.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0)
        return Unexpected(QStringLiteral("cannot lock the record of the swaybg processes: %1").arg(errnoText(errno)));
    return {};
}

// One "pid start-time" line each; a line that is not one names nothing.
QList<Swaybg> SwaybgRecord::read() const
{
    QFile file(path());
    QList<Swaybg> processes;
    if (!file.open(QIODevice::ReadOnly))
        return processes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArrayList fields = line.split(' ');
        bool isNumber = false;
        const qint64 pid = fields.value(0).toLongLong(&isNumber);
        if (fields.size() == 2 && isNumber && pid > 0 && !fields[1].isEmpty())
            processes.append({pid, fields[1]});
    }
    return processes;
}

bool SwaybgRecord::write(const QList<Swaybg>& processes) const
{
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const Swaybg& swaybg : processes)
        file.write(QByteArray::number(swaybg.pid) + ' ' + swaybg.startTime + '\n');
    return file.commit();
}

// The last thing swaybg said in its log, for a reason.
QString lastWords(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArrayList lines = log.readAll().trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last());
}

// A line of swaybg's log saying it could not load its picture; empty when none.
QString loadFailure(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.contains("Failed to load"))
            return QString::fromLocal8Bit(line.trimmed());
    return {};
}

// ---------------------------------------------------------------------------

// A new swaybg, the picture it shows and where it logs.
struct StartedSwaybg {
    Swaybg process;
    PictureFile file;
    QString log;
    int watch = -1;  // the inotify watch on the picture
    bool read = false;
};

QList<Swaybg> processesOf(const QList<StartedSwaybg>& started)
{
    QList<Swaybg> processes;
    for (const StartedSwaybg& swaybg : started)
        processes.append(swaybg.process);
    return processes;
}

class WlrootsDesktop final : public PictureFileDesktop {
public:
    WlrootsDesktop() : PictureFileDesktop(QStringLiteral("wlroots"), Layout::PerMonitor) {}

private:
    [[nodiscard]] Result<> readMonitors(QList<Monitor>& monitors) override;
    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>& monitors) override;

    [[nodiscard]] Result<> start(const PictureFile& file, QRgb colour, const QString& log, StartedSwaybg& started);
    [[nodiscard]] Result<> waitUntilRead(QList<StartedSwaybg>& started);
    [[nodiscard]] Result<> readBack(const QList<StartedSwaybg>& started);
    [[nodiscard]] QString ended(const StartedSwaybg& swaybg);

    FileDescriptor inotify_;
};

Result<> WlrootsDesktop::readMonitors(QList<Monitor>& monitors)
{
    WaylandConnection connection;
    if (Result<> connected = connection.connect(); !connected)
        return connected;
    Result<QList<Monitor>> read = connection.monitors();
    if (!read)
        return Unexpected(read.error());
    monitors = std::move(*read);
    return {};
}

// Starts a swaybg showing `file` on its output, centred on `colour`: the
// picture has the output's physical size, so it is shown 1:1.
Result<> WlrootsDesktop::start(const PictureFile& file, QRgb colour, const QString& log, StartedSwaybg& started)
{
    started = {{}, file, log};
    started.watch = ::inotify_add_watch(inotify_.get(), QFile::encodeName(file.path).constData(), IN_CLOSE_NOWRITE);
    if (started.watch < 0)
        return Unexpected(
            failure(QStringLiteral("cannot watch the picture \"%1\": %2").arg(file.path, errnoText(errno))));
    // A new log each time: the swaybg it replaces may still be writing the old one.
    QFile::remove(log);
    QProcess swaybg;
    swaybg.setProgram(QStringLiteral("swaybg"));
    swaybg.setArguments({QStringLiteral("-o"), file.monitor.name, QStringLiteral("-i"), file.path, QStringLiteral("-m"),
                         QStringLiteral("center"), QStringLiteral("-c"), htmlColour(colour)});
    swaybg.setStandardInputFile(QProcess::nullDevice());
    swaybg.setStandardOutputFile(QProcess::nullDevice());
    swaybg.setStandardErrorFile(log);
    if (!swaybg.startDetached(&started.process.pid))
        return Unexpected(failure(QStringLiteral("cannot start swaybg: %1").arg(swaybg.errorString())));
    const std::optional<ProcessStatus> status = processStatus(started.process.pid);
    if (!status)
        return Unexpected(ended(started));
    started.process.startTime = status->startTime;
    return {};
}

QString WlrootsDesktop::ended(const StartedSwaybg& swaybg)
{
    const QString said = lastWords(swaybg.log);
    return failure(QStringLiteral("swaybg for output %1 ended%2")
                       .arg(swaybg.file.monitor.name, said.isEmpty() ? QString() : QStringLiteral(": ") + said));
}

// Done once every swaybg has read its picture, which it does once it has
// found its output and been given its size.
Result<> WlrootsDesktop::waitUntilRead(QList<StartedSwaybg>& started)
{
    const QDeadlineTimer deadline(swaybgReadMs);
    const auto unread = [&] { return std::any_of(started.begin(), started.end(), [](auto& s) { return !s.read; }); };
    while (unread()) {
        for (const StartedSwaybg& swaybg : started)
            if (!swaybg.read && !isRunning(swaybg.process))
                return Unexpected(ended(swaybg));
        if (deadline.hasExpired()) {
            const auto waiting = std::find_if(started.begin(), started.end(), [](auto& s) { return !s.read; });
            return Unexpected(failure(QStringLiteral("swaybg did not read the picture for output %1: %2")
                                          .arg(waiting->file.monitor.name, lastWords(waiting->log))));
        }
        pollfd entry{inotify_.get(), POLLIN, 0};
        if (::poll(&entry, 1, pollSliceMs) <= 0)
            continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = ::read(inotify_.get(), buffer, sizeof buffer);
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            for (StartedSwaybg& swaybg : started)
                if (swaybg.watch == event->wd)
                    swaybg.read = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return {};
}

// The compositor still runs with every output that took a picture, each
// swaybg still runs, and none could not load its picture.
Result<> WlrootsDesktop::readBack(const QList<StartedSwaybg>& started)
{
    QList<Monitor> outputs;
    if (Result<> read = readMonitors(outputs); !read)
        return read;
    for (const StartedSwaybg& swaybg : started) {
        const auto same = [&](const Monitor& output) { return output.name == swaybg.file.monitor.name; };
        if (std::none_of(outputs.begin(), outputs.end(), same))
            return Unexpected(failure(QStringLiteral("output %1 went away").arg(swaybg.file.monitor.name)));
        if (const QString why = loadFailure(swaybg.log); !why.isEmpty())
            return Unexpected(failure(QStringLiteral("swaybg for output %1: %2").arg(swaybg.file.monitor.name, why)));
        if (!isRunning(swaybg.process))
            return Unexpected(ended(swaybg));
    }
    return {};
}

// The new swaybg processes start before the old ones end, so that an output
// never goes without a background; on failure the new ones end and the old
// ones go on showing the pictures they showed.
Result<> WlrootsDesktop::set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>&)
{
    SwaybgRecord record;
    if (Result<> opened = record.open(); !opened)
        return Unexpected(failure(opened.error()));
    inotify_.reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!inotify_)
        return Unexpected(failure(QStringLiteral("cannot watch the pictures: %1").arg(errnoText(errno))));
    QList<StartedSwaybg> started;
    const auto fail = [&](const QString& why) {
        endAll(processesOf(started));
        return Unexpected(why);
    };
    for (int i = 0; i < files.size(); ++i) {
        StartedSwaybg swaybg;
        const Result<> up = start(files[i], colour, record.logPath(i), swaybg);
        if (swaybg.process.pid > 0)
            started.append(swaybg);
        if (!up)
            return fail(up.error());
    }
    aboutToReadBack();
    if (Result<> read = waitUntilRead(started); !read) {
        // A compositor gone is why its clients went.
        QList<Monitor> outputs;
        const Result<> answers = readMonitors(outputs);
        return fail(answers ? read.error() : answers.error());
    }
    if (Result<> shown = readBack(started); !shown)
        return fail(shown.error());
    const QList<Swaybg> old = record.read();
    if (!record.write(processesOf(started)))
        return fail(failure(QStringLiteral("cannot record the swaybg processes in the runtime directory")));
    endAll(old);
    return {};
}

}  // namespace

DesktopKind wlrootsDesktopKind()
{
    return {QStringLiteral("wlroots"),
            {QStringLiteral("wayfire"), QStringLiteral("labwc"), QStringLiteral("river"), QStringLiteral("Hyprland")},
            {},
            wlrootsUnreachable,
            [] { return std::make_unique<WlrootsDesktop>(); }};
}
