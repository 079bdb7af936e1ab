// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// sway and the compositors that speak its IPC draw a background per output
// (swaybg, started by the compositor). Kelvo talks to the compositor on the
// socket $SWAYSOCK: GET_OUTPUTS gives the outputs, RUN_COMMAND sets
// `output <name> bg <file> center <colour>` on each, and the command's reply
// says whether the compositor took it.
//
// Outputs are laid out in the compositor's logical pixels; Kelvo composes each
// output's picture at its physical size (logical size times scale). At a
// whole-number scale that picture is shown 1:1; at a fractional one the
// compositor rescales it, as it does every client's.

#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/errnotext.h"
#include "platform/handle.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char ipcMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr int ipcHeaderSize = int(sizeof ipcMagic) + 2 * int(sizeof(std::uint32_t));
constexpr std::uint32_t runCommand = 0;
constexpr std::uint32_t getOutputs = 3;
// A stalled compositor must not hang the caller.
constexpr int ipcTimeoutMs = 5000;
constexpr int largestReply = 16 * 1024 * 1024;

// One connection to the compositor's IPC socket; every call gives up after
// ipcTimeoutMs.
class SwayIpc {
public:
    [[nodiscard]] Result<> connectTo(const QByteArray& socketPath);
    // Sends one message and gives its reply.
    [[nodiscard]] Result<QByteArray> exchange(std::uint32_t type, const QByteArray& payload);

private:
    [[nodiscard]] bool waitFor(short events, const QDeadlineTimer& deadline);
    [[nodiscard]] Result<> sendAll(const QByteArray& data, const QDeadlineTimer& deadline);
    [[nodiscard]] Result<> receive(char* data, int size, const QDeadlineTimer& deadline);

    FileDescriptor fd_;
};

Result<> SwayIpc::connectTo(const QByteArray& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.isEmpty() || size_t(socketPath.size()) >= sizeof address.sun_path)
        return Unexpected(QStringLiteral("SWAYSOCK is not a socket path"));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd_)
        return Unexpected(errnoText(errno));
    // A Unix socket connects at once or not at all.
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const QString why = errnoText(errno);
        fd_.reset();
        return Unexpected(why);
    }
    return {};
}

bool SwayIpc::waitFor(short events, const QDeadlineTimer& deadline)
{
    pollfd entry{fd_.get(), events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

Result<> SwayIpc::sendAll(const QByteArray& data, const QDeadlineTimer& deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (!waitFor(POLLOUT, deadline))
            return Unexpected(QStringLiteral("the compositor does not answer"));
        const ssize_t n = ::send(fd_.get(), data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return Unexpected(errnoText(errno));
        if (n > 0)
            sent += n;
    }
    return {};
}

Result<> SwayIpc::receive(char* data, int size, const QDeadlineTimer& deadline)
{
    int received = 0;
    while (received < size) {
        if (!waitFor(POLLIN, deadline))
            return Unexpected(QStringLiteral("the compositor does not answer"));
        const ssize_t n = ::recv(fd_.get(), data + received, size_t(size - received), 0);
        if (n == 0)
            return Unexpected(QStringLiteral("the compositor closed the connection"));
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return Unexpected(errnoText(errno));
        if (n > 0)
            received += int(n);
    }
    return {};
}

QByteArray ipcHeader(std::uint32_t length, std::uint32_t type)
{
    QByteArray header(ipcMagic, sizeof ipcMagic);
    header.append(reinterpret_cast<const char*>(&length), sizeof length);
    header.append(reinterpret_cast<const char*>(&type), sizeof type);
    return header;
}

Result<QByteArray> SwayIpc::exchange(std::uint32_t type, const QByteArray& payload)
{
    if (!fd_)
        return Unexpected(QStringLiteral("not connected"));
    const QDeadlineTimer deadline(ipcTimeoutMs);
    if (Result<> sent = sendAll(ipcHeader(std::uint32_t(payload.size()), type) + payload, deadline); !sent)
        return Unexpected(sent.error());
    char header[ipcHeaderSize];
    if (Result<> received = receive(header, ipcHeaderSize, deadline); !received)
        return Unexpected(received.error());
    std::uint32_t length = 0;
    std::uint32_t replyType = 0;
    std::memcpy(&length, header + sizeof ipcMagic, sizeof length);
    std::memcpy(&replyType, header + sizeof ipcMagic + sizeof length, sizeof replyType);
    if (std::memcmp(header, ipcMagic, sizeof ipcMagic) != 0 || replyType != type || length > largestReply)
        return Unexpected(QStringLiteral("the compositor's reply is not an IPC reply"));
    QByteArray reply(qsizetype(length), Qt::Uninitialized);
    if (Result<> received = receive(reply.data(), int(length), deadline); !received)
        return Unexpected(received.error());
    return reply;
}

QByteArray swaySocketPath()
{
    return qgetenv("SWAYSOCK");
}

QString swayUnreachable()
{
    const QByteArray path = swaySocketPath();
    if (path.isEmpty())
        return QStringLiteral("sway: SWAYSOCK is not set");
    SwayIpc ipc;
    if (const Result<> connected = ipc.connectTo(path); !connected)
        return QStringLiteral("sway: cannot connect to the IPC socket \"%1\": %2")
            .arg(QString::fromLocal8Bit(path), connected.error());
    return {};
}

// One output of GET_OUTPUTS in physical pixels; the primary is the one at
// the origin, which is where sway puts its first output.
Monitor physicalMonitor(const QJsonObject& output)
{
    const QJsonObject rect = output.value(QStringLiteral("rect")).toObject();
    const double scale = output.value(QStringLiteral("scale")).toDouble(1.0);
    const auto physical = [scale](const QJsonValue& logical) { return int(std::lround(logical.toDouble() * scale)); };
    const QRect geometry(physical(rect.value(QStringLiteral("x"))), physical(rect.value(QStringLiteral("y"))),
                         physical(rect.value(QStringLiteral("width"))), physical(rect.value(QStringLiteral("height"))));
    return {output.value(QStringLiteral("name")).toString(), geometry, geometry.topLeft() == QPoint(0, 0)};
}

// The active outputs with a size, the primary first.
QList<Monitor> activeMonitors(const QJsonArray& outputs)
{
    QList<Monitor> monitors;
    for (const QJsonValue& value : outputs) {
        const QJsonObject output = value.toObject();
        if (!output.value(QStringLiteral("active")).toBool())
            continue;
        const Monitor monitor = physicalMonitor(output);
        if (monitor.name.isEmpty() || monitor.geometry.isEmpty())
            continue;
        if (monitor.primary)
            monitors.prepend(monitor);
        else
            monitors.append(monitor);
    }
    return monitors;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool isPlain(QChar c)
{
    return c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           QStringLiteral("/._+-").contains(c);
}

// An output name as a quoted word of sway's command language; empty for a
// name that sway's unquoting could not give back (a quote, a backslash, a
// `$` or a control character in it).
QString swayNameWord(const QString& name)
{
    for (const QChar c : name)
        if (isControl(c) || QStringLiteral("\"\\$").contains(c))
            return {};
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A picture path as `output ... bg` takes it, whatever characters it holds.
// Sway splits its commands at `;` and `,` outside quotes, takes the quotes
// off a word but leaves its backslashes, replaces its own `$variables`
// (unless the `$` follows a lone backslash), and then expands the word as a
// shell word: variables, `~`, globs, command substitution. So every character
// but the plainest gets a backslash for the shell, which also keeps sway's
// quote open, and a `$` gets an empty shell string before its backslash, so
// that a backslash before it in the path cannot make sway read `\\$`. Empty
// for a path with a control character, which no shell word can hold this way.
QString swayPathWord(const QString& path)
{
    QString word = QStringLiteral("\"");
    for (const QChar c : path) {
        if (isControl(c))
            return {};
        if (c == QLatin1Char('$'))
            word += QStringLiteral("''");
        if (!isPlain(c))
            word += QLatin1Char('\\');
        word += c;
    }
    return word + QLatin1Char('"');
}

// The reason of a RUN_COMMAND reply that failed; empty when every command in
// it succeeded.
QString commandFailure(const QByteArray& reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isArray() || document.array().isEmpty())
        return QStringLiteral("the compositor's reply to a command is not a list of results");
    for (const QJsonValue& value : document.array()) {
        const QJsonObject result = value.toObject();
        if (!result.value(QStringLiteral("success")).toBool()) {
            const QString error = result.value(QStringLiteral("error")).toString();
            return error.isEmpty() ? QStringLiteral("the command failed") : error;
        }
    }
    return {};
}

class SwayDesktop final : public PictureFileDesktop {
public:
    SwayDesktop() : PictureFileDesktop(QStringLiteral("sway"), Layout::PerMonitor) {}

private:
    [[nodiscard]] Result<> readMonitors(QList<Monitor>& monitors) override;
    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>& monitors) override;

    [[nodiscard]] Result<> connect(SwayIpc& ipc) const;
    [[nodiscard]] Result<QList<Monitor>> readOutputs(SwayIpc& ipc) const;
    [[nodiscard]] Result<> readBack(SwayIpc& ipc, const QList<PictureFile>& files) const;
    [[nodiscard]] Result<> run(SwayIpc& ipc, const QString& command) const;
    void showColourAlone(SwayIpc& ipc, const QList<PictureFile>& files, QRgb colour) const;
    [[nodiscard]] Result<QString> backgroundCommand(const PictureFile& file, QRgb colour) const;
};

Result<> SwayDesktop::connect(SwayIpc& ipc) const
{
    if (const QString why = swayUnreachable(); !why.isEmpty())
        return Unexpected(why);
    if (const Result<> connected = ipc.connectTo(swaySocketPath()); !connected)
        return Unexpected(failure(QStringLiteral("cannot connect to the IPC socket: %1").arg(connected.error())));
    return {};
}

Result<> SwayDesktop::readMonitors(QList<Monitor>& monitors)
{
    SwayIpc ipc;
    if (Result<> connected = connect(ipc); !connected)
        return connected;
    Result<QList<Monitor>> outputs = readOutputs(ipc);
    if (!outputs)
        return Unexpected(outputs.error());
    monitors = std::move(*outputs);
    return {};
}

Result<QList<Monitor>> SwayDesktop::readOutputs(SwayIpc& ipc) const
{
    const Result<QByteArray> reply = ipc.exchange(getOutputs, {});
    if (!reply)
        return Unexpected(failure(QStringLiteral("cannot read the outputs: %1").arg(reply.error())));
    const QJsonDocument document = QJsonDocument::fromJson(*reply);
    if (!document.isArray())
        return Unexpected(failure(QStringLiteral("the list of outputs is not a JSON array")));
    QList<Monitor> monitors = activeMonitors(document.array());
    if (monitors.isEmpty())
        return Unexpected(failure(QStringLiteral("no output is active")));
    return monitors;
}

// Done when the compositor ran `command`, else why not.
Result<> SwayDesktop::run(SwayIpc& ipc, const QString& command) const
{
    const Result<QByteArray> reply = ipc.exchange(runCommand, command.toUtf8());
    if (!reply)
        return Unexpected(reply.error());
    if (const QString why = commandFailure(*reply); !why.isEmpty())
        return Unexpected(why);
    return {};
}

// Sway cannot tell an output's background, so a set that failed half-way
// cannot put the earlier outputs back; they get the desktop colour alone, so
// that none names a picture that is about to be removed.
void SwayDesktop::showColourAlone(SwayIpc& ipc, const QList<PictureFile>& files, QRgb colour) const
{
    for (const PictureFile& file : files)
        (void)run(
            ipc,
            QStringLiteral("output %1 bg %2 solid_color").arg(swayNameWord(file.monitor.name), htmlColour(colour)));
}

// The command that shows `file` on its output.
Result<QString> SwayDesktop::backgroundCommand(const PictureFile& file, QRgb colour) const
{
    const QString output = swayNameWord(file.monitor.name);
    const QString path = swayPathWord(file.path);
    if (output.isEmpty())
        return Unexpected(
            failure(QStringLiteral("the output name \"%1\" cannot be put in a command").arg(file.monitor.name)));
    if (path.isEmpty())
        return Unexpected(failure(QStringLiteral("the picture path \"%1\" holds a control character").arg(file.path)));
    return QStringLiteral("output %1 bg %2 center %3").arg(output, path, htmlColour(colour));
}

// Sway 1.7 answers success even when it cannot read the file (it then shows
// the colour alone), so the reply tells that sway took the command for an
// output it has; the file is Kelvo's own, written just now.
Result<> SwayDesktop::set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>&)
{
    QStringList commands;
    for (const PictureFile& file : files) {
        const Result<QString> command = backgroundCommand(file, colour);
        if (!command)
            return Unexpected(command.error());
        commands.append(*command);
    }
    SwayIpc ipc;
    if (Result<> connected = connect(ipc); !connected)
        return connected;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (const Result<> ran = run(ipc, commands[i]); !ran) {
            showColourAlone(ipc, files.first(i), colour);
            return Unexpected(failure(
                QStringLiteral("output %1 did not take the picture: %2").arg(files[i].monitor.name, ran.error())));
        }
    }
    aboutToReadBack();
    Result<> kept = readBack(ipc, files);
    if (!kept)
        showColourAlone(ipc, files, colour);
    return kept;
}

// Sway cannot tell an output's background; what it can tell is that it still
// runs and still has every output that took a picture, which a compositor
// gone or an output unplugged meanwhile would not show.
Result<> SwayDesktop::readBack(SwayIpc& ipc, const QList<PictureFile>& files) const
{
    const Result<QList<Monitor>> outputs = readOutputs(ipc);
    if (!outputs)
        return Unexpected(outputs.error());
    for (const PictureFile& file : files) {
        const auto same = [&](const Monitor& output) { return output.name == file.monitor.name; };
        if (std::none_of(outputs->begin(), outputs->end(), same))
            return Unexpected(failure(QStringLiteral("output %1 went away").arg(file.monitor.name)));
    }
    return {};
}

}  // namespace

DesktopKind swayDesktopKind()
{
    return {QStringLiteral("sway"), {QStringLiteral("sway")}, {}, swayUnreachable, [] {
                return std::make_unique<SwayDesktop>();
            }};
}
