// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/swayrow.h"

#include "platform/desktop/desktoprows.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <optional>

namespace {

// Starts a headless sway, points this process's environment at it and checks its outputs through
// grim's screenshots. SwaySession holds the running sway and its files, and SwayRow fits it to the
// shared contract with two outputs side by side. Samples are given in layout pixels, so each is
// matched to the output that contains it and read from that output's own picture. The apply step
// runs under AsSwayUser, which gives up root for that time. start() has to find sway's Wayland
// socket before screenshot() can reach it.
constexpr int swayStartMs = 10000;

// The outputs sway is started with, and a variable that a path holding "$x"
// must not bring in.
QByteArray swayConfig()
{
    // These sizes and positions repeat the header's constants as text, and firstOutput() and
    // secondOutput() use the constants, so they must change together. The second output begins at
    // 1280, the first one's width.
    return QByteArrayLiteral("set $x replaced\n"
                             "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                             "output HEADLESS-2 resolution 640x480 position 1280 0\n");
}

QRect firstOutput()
{
    return {QPoint(0, 0), swayFirstOutputSize};
}

QRect secondOutput()
{
    return {QPoint(swayFirstOutputSize.width(), 0), swaySecondOutputSize};
}

bool makeReadable(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

// Does nothing unless the process is root and an unprivileged user exists. The group goes first,
// because a process that has given up the root user may no longer change its group. The 0 passed
// as saved id is what lets the destructor return.
AsSwayUser::AsSwayUser()
{
    const std::optional<SessionUser> user = DesktopSession::unprivilegedUser();
    if (::geteuid() != 0 || !user)
        return;
    switched_ = ::setresgid(user->gid, user->gid, 0) == 0 && ::setresuid(user->uid, user->uid, 0) == 0;
}

// The reverse order: user 0 comes back first, by way of the saved id, and brings the right to
// restore the group. A failure ends the process, as the tests after it would run as the wrong
// user.
AsSwayUser::~AsSwayUser()
{
    if (switched_ && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0))
        qFatal("cannot become root again");
}

// QTemporaryDir makes its directory for the owner alone; 0755 lets sway's user enter and read it.
SwaySession::SwaySession()
{
    (void)makeReadable(shared_.path(), 0755);
}

SwaySession::~SwaySession()
{
    for (const char* name : {"SWAYSOCK", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"})
        qunsetenv(name);
}

Result<> SwaySession::start(int outputs)
{
    if (!session_.isValid() || !shared_.isValid())
        return Unexpected(session_.errorString());
    const QString config = shared_.filePath(QStringLiteral("sway.conf"));
    writeBytes(config, swayConfig());
    if (!makeReadable(config, 0644))
        return Unexpected(QStringLiteral("cannot make sway's configuration readable"));
    sway_ = session_.startUnprivileged(QStringLiteral("sway"), {QStringLiteral("-c"), config},
                                       {{QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless")},
                                        {QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1")},
                                        {QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")},
                                        {QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(outputs)},
                                        {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                                        {QStringLiteral("SWAYSOCK"), QString()},
                                        {QStringLiteral("DISPLAY"), QString()}});
    if (sway_ < 0)
        return Unexpected(session_.errorString());
    const QDir runtime(session_.unprivilegedRuntimeDir());
    QString socketPath;
    // Up means that both sockets exist and grim can take the first output. The sockets' names are
    // looked for in the runtime directory: wayland-? matches wayland-1 but not wayland-1.lock.
    // waylandPath_ is set before the screenshot because screenshot() connects through it.
    const bool up = DesktopSession::waitUntil(
        [&] {
            const QStringList sockets = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            const QStringList displays = runtime.entryList({QStringLiteral("wayland-?")}, QDir::System);
            if (sockets.isEmpty() || displays.isEmpty())
                return false;
            socketPath = runtime.filePath(sockets.first());
            waylandPath_ = runtime.filePath(displays.first());
            return !screenshot(swayFirstOutput).isNull();
        },
        swayStartMs);
    if (!up)
        return Unexpected(QStringLiteral("sway did not come up:\n") + QString::fromLocal8Bit(session_.logs()));
    // Set only once sway is up. KELVO_DESKTOP is cleared, or it could name another desktop over
    // the session's.
    qputenv("SWAYSOCK", QFile::encodeName(socketPath));
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(waylandPath_));
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    qunsetenv("KELVO_DESKTOP");
    return {};
}

Result<> SwaySession::useDataHome(const QString& name)
{
    // section() drops the last part of the runtime directory, so /a/run gives /a/data. mkpath()
    // creates directories as the current user, so the new one is then handed to the owner of that
    // base, read with stat().
    const QString base = session_.unprivilegedRuntimeDir().section(QLatin1Char('/'), 0, -2) + QStringLiteral("/data");
    const QString dataHome = base + QLatin1Char('/') + name;
    struct stat owner {};
    if (!QDir().mkpath(dataHome) || ::stat(QFile::encodeName(base).constData(), &owner) != 0 ||
        ::chown(QFile::encodeName(dataHome).constData(), owner.st_uid, owner.st_gid) != 0)
        return Unexpected(QStringLiteral("cannot give sway's user the data directory \"%1\"").arg(dataHome));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    return {};
}

QImage SwaySession::screenshot(const QString& output) const
{
    const QString file = shared_.filePath(QStringLiteral("grim.png"));
    // An old picture must not pass for a new one when grim fails.
    QFile::remove(file);
    QProcess grim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandPath_);
    grim.setProcessEnvironment(env);
    grim.start(QStringLiteral("grim"), {QStringLiteral("-o"), output, file});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// swaybg draws a moment after sway took the command.
QString SwaySession::mismatch(const QList<Sample>& samples) const
{
    // A sample at 1300,20 belongs to HEADLESS-2, whose corner is 1280,0, so it is at 20,20 in that
    // output's picture. One at 1300,600 lies below the second output and is compared with neither.
    // An output without samples isn't captured.
    const auto shown = [&] {
        QStringList wrong;
        for (const auto& [name, output] :
             {std::pair(swayFirstOutput, firstOutput()), {swaySecondOutput, secondOutput()}}) {
            QList<Sample> on;
            std::copy_if(samples.begin(), samples.end(), std::back_inserter(on),
                         [&](const Sample& s) { return output.contains(s.at); });
            if (on.isEmpty())
                continue;
            if (const QString differs = samplesMismatch(screenshot(name), on, output.topLeft()); !differs.isEmpty())
                wrong.append(name + QStringLiteral(": ") + differs);
        }
        return wrong.join(QStringLiteral("; "));
    };
    (void)DesktopSession::waitUntil([&] { return shown().isEmpty(); }, swayStartMs);
    // The wait's result is ignored and the outputs are captured once more, so the text describes
    // their state after the wait, whether it ended in a match or ran out of time.
    return shown();
}

Result<> SwayRow::start()
{
    if (Result<> started = sway_.start(2); !started)
        return started;
    return sway_.useDataHome(QStringLiteral("plain"));
}

// The guard lives until apply() has returned. When the test runs as root, the files written belong
// to sway's user, and root is back before the caller goes on.
Result<> SwayRow::applying(const std::function<Result<>()>& apply)
{
    const AsSwayUser asSwayUser;
    return apply();
}

// 1280 + 640 by the taller 800, so 1920x800 around the whole layout. Below row 480 the second
// output's part shows nothing, and visible() leaves that corner out.
QSize SwayRow::screen() const
{
    return {swayFirstOutputSize.width() + swaySecondOutputSize.width(), swayFirstOutputSize.height()};
}

QRegion SwayRow::visible() const
{
    return QRegion(firstOutput()) + secondOutput();
}

bool SwayRow::end()
{
    sway_.session().end(sway_.pid());
    return !sway_.session().isRunning(sway_.pid());
}

// SIGKILL gives sway no chance to clean up. The wait makes sure it is gone before the read-back
// goes on.
bool SwayRow::endBeforeReadBack()
{
    return ::kill(pid_t(sway_.pid()), SIGKILL) == 0 &&
           DesktopSession::waitUntil([&] { return !sway_.session().isRunning(sway_.pid()); }, swayStartMs);
}

std::unique_ptr<RowDesktop> makeSwayRow()
{
    return std::make_unique<SwayRow>();
}
