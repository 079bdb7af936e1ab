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
#include "platform/desktop/waylandoutputs.h"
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
#include <csignal>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long swaybg may take to find its output and read its picture.
constexpr int swaybgReadMs = 10000;
// How long an ended swaybg may take to go.
constexpr int swaybgEndMs = 2000;
constexpr int pollSliceMs = 20;

QString wlrootsFailure(const QString& what)
{
    return QStringLiteral("wlroots: %1").arg(what);
}

QString wlrootsUnreachable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("swaybg")).isEmpty())
        return wlrootsFailure(QStringLiteral("swaybg is not installed"));
    const Result<WaylandOutputs> read = readWaylandOutputs();
    if (!read)
        return wlrootsFailure(read.error());
    if (!read->globals.contains("zwlr_layer_shell_v1"))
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
    const Result<WaylandOutputs> read = readWaylandOutputs();
    if (!read)
        return Unexpected(failure(read.error()));
    monitors.clear();
    for (const WaylandOutput& output : read->outputs)
        monitors.append(output.physical);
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
