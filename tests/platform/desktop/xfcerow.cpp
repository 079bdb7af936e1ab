// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/xfcerow.h"

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/sessionbus.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11desktopwindow.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

namespace {

// Runs XFCE's settings daemon, window manager and desktop in a test session and judges the
// wallpaper by what they store. startXfce() brings the three up in order, each one waited for
// before the next. Checks go down from monitor to workspace to property, each value fetched by a
// new xfconf-query process, and come back as text that is empty when nothing differs. XfceRow fits
// these functions to the RowDesktop interface. The process-wide DBUS_SESSION_BUS_ADDRESS is shared
// state: while end() has it redirected, newly started queries cannot reach the bus.
constexpr int xfceStartMs = 20000;
const QString xfconfService = QStringLiteral("org.xfce.Xfconf");

// The daemon the bus would start for Xfconf, from its service file.
QString xfconfDaemon()
{
    QFile service(QStringLiteral("/usr/share/dbus-1/services/org.xfce.Xfconf.service"));
    if (!service.open(QIODevice::ReadOnly))
        return {};
    // The first `Exec=` line wins, and everything after its five characters is returned, arguments
    // included.
    for (const QByteArray& line : service.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromLocal8Bit(line.mid(5).trimmed());
    return {};
}

// The state letter of a process (R running, S asleep, Z ended, ...); empty
// once it is gone.
QByteArray processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // search runs from the last one: "812 (xfconfd) S 1" gives "S". An empty read gives -1 + 2 =
    // 1, past the end, and so an empty state.
    return line.mid(line.lastIndexOf(')') + 2, 1);
}

// xfconf-query's listing of an array: a header line, then one item a line.
QList<double> xfconfArray(const QString& channel, const QString& property)
{
    QStringList lines = xfconfQuery(channel, property).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<double> items;
    // takeFirst() also drops the header, so that the loop meets only items. A failed query and a
    // property that is no array both end here with an empty list.
    if (lines.isEmpty() || !lines.takeFirst().startsWith(QLatin1String("Value is an array")))
        return items;
    for (const QString& line : lines)
        items.append(line.toDouble());
    return items;
}

// rgba1 is the desktop colour, to the precision Xfconf keeps doubles in.
bool isDesktopColour(const QList<double>& rgba)
{
    const QList<double> colour{qRed(wallpaperDesktopColour) / 255.0, qGreen(wallpaperDesktopColour) / 255.0,
                               qBlue(wallpaperDesktopColour) / 255.0, 1.0};
    // An unset property arrives as an empty list and fails here; the check also keeps the indexing
    // below in range.
    if (rgba.size() != colour.size())
        return false;
    // One step of an 8-bit channel is 1/255, about 0.0039, so the tolerance of 0.00001 still tells
    // neighbouring colours apart.
    for (qsizetype i = 0; i < rgba.size(); ++i)
        if (qAbs(rgba[i] - colour[i]) >= 1e-5)
            return false;
    return true;
}

// What one workspace's backdrop differs in from `path` centred on the colour.
QStringList workspaceMismatch(const QString& base, const QString& path)
{
    const QString channel = QStringLiteral("xfce4-desktop");
    QStringList wrong;
    // Values are compared as the text xfconf-query prints. An unset property reads as empty and is
    // reported as `is ""`.
    const auto expect = [&](const QString& key, const QString& wanted) {
        if (const QString held = xfconfQuery(channel, base + key); held != wanted)
            wrong.append(QStringLiteral("%1%2 is \"%3\", not \"%4\"").arg(base, key, held, wanted));
    };
    expect(QStringLiteral("last-image"), path);
    expect(QStringLiteral("image-style"), QStringLiteral("1"));
    expect(QStringLiteral("color-style"), QStringLiteral("0"));
    if (!isDesktopColour(xfconfArray(channel, base + QStringLiteral("rgba1"))))
        wrong.append(base + QStringLiteral("rgba1 is not the desktop colour"));
    return wrong;
}

// A process that has ended keeps its /proc entry in state Z until its parent collects it, so
// waiting for the entry to vanish could take the whole timeout.
bool processEnded(qint64 pid)
{
    const QByteArray state = processState(pid);
    return state.isEmpty() || state == "Z";
}

class XfceRow final : public RowDesktop {
public:
    [[nodiscard]] Result<> start() override
    {
        if (!session_.isValid())
            return Unexpected(session_.errorString());
        return startXfce(session_);
    }

    // Takes the picture that the first workspace of a monitor names as the expected one, so this
    // finds workspaces that disagree with it. The screen is compared only once the stored settings
    // agree, so a wrong setting is reported as itself rather than as wrong pixels.
    [[nodiscard]] QString mismatch(const QList<Sample>& samples) override
    {
        QStringList held;
        for (const Monitor& monitor : x11Monitors())
            if (const QString wrong = xfceBackdropMismatch(monitor, xfceLastImage(monitor)); !wrong.isEmpty())
                held.append(wrong);
        return held.isEmpty() ? screenMismatch(samples) : held.join(QStringLiteral("; "));
    }
    [[nodiscard]] std::optional<QStringList> namedPictures() override { return xfconfLastImages(); }
    [[nodiscard]] QString setting() override { return xfconfListing(QStringLiteral("xfce4-desktop")); }

    // Points new bus connections of this process and its children at a socket path inside the
    // session's directory where no bus listens. The daemons keep running. comeBack() must follow
    // before another end(), which would otherwise save the dead address.
    bool end() override
    {
        address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(session_.path()) + "/no-bus-here");
        return true;
    }
    void comeBack() override { qputenv("DBUS_SESSION_BUS_ADDRESS", address_); }
    // Killed, xfconfd has not written what it took: the one the bus starts
    // for the read-back has lost it.
    bool endBeforeReadBack() override { return endXfconfd(SIGKILL); }

    [[nodiscard]] QByteArray logs() const override { return session_.logs(); }

private:
    DesktopSession session_;
    // Filled by end() and put back by comeBack(); empty until the first end().
    QByteArray address_;
};

}  // namespace

QString xfconfQuery(const QString& channel, const QString& property)
{
    QProcess query;
    query.start(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-p"), property});
    // A timeout, a crash and a non-zero exit all give the same empty string, so callers cannot
    // tell a failed query from an unset property.
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

QString xfconfListing(const QString& channel)
{
    QProcess query;
    query.start(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), channel, QStringLiteral("-l"), QStringLiteral("-v")});
    // The outcome is not checked: whatever was printed by then is returned, untrimmed, with its
    // line breaks for xfconfLastImages() to match on.
    query.waitForFinished(10000);
    return QString::fromLocal8Bit(query.readAllStandardOutput());
}

QString xfceMonitorBase(const Monitor& monitor)
{
    // The trailing slash lets callers append "workspace0/" directly; a monitor named HDMI-1 gives
    // "/backdrop/screen0/monitorHDMI-1/".
    return QStringLiteral("/backdrop/screen0/monitor%1/").arg(monitor.name);
}

QString xfceLastImage(const Monitor& monitor)
{
    return xfconfQuery(QStringLiteral("xfce4-desktop"),
                       xfceMonitorBase(monitor) + QStringLiteral("workspace0/last-image"));
}

QString xfceBackdropMismatch(const Monitor& monitor, const QString& path)
{
    const int workspaces = xfconfQuery(QStringLiteral("xfwm4"), QStringLiteral("/general/workspace_count")).toInt();
    // A failed query converts to 0 and is reported here too, so the loop below cannot pass by
    // checking no workspace at all.
    if (workspaces < 2)
        return QStringLiteral("xfwm4 keeps %1 workspaces, where every one of several must show the picture")
            .arg(workspaces);
    QStringList wrong;
    for (int n = 0; n < workspaces; ++n)
        wrong += workspaceMismatch(xfceMonitorBase(monitor) + QStringLiteral("workspace%1/").arg(n), path);
    const QImageReader picture(path);
    // A centred, unscaled picture fills the monitor only if the sizes are equal. A path that is
    // empty or unreadable has no format and fails as well.
    if (picture.format() != "png" || picture.size() != monitor.geometry.size())
        wrong.append(QStringLiteral("\"%1\" is no PNG of the monitor's size").arg(path));
    return wrong.join(QStringLiteral("; "));
}

QStringList xfconfLastImages()
{
    // With the multiline option `$` matches at each line's end, so the capture is the rest of the
    // line after the padding, spaces within the path included.
    static const QRegularExpression lastImageLine(QStringLiteral("/last-image\\s+(.*)$"),
                                                  QRegularExpression::MultilineOption);
    QStringList images;
    for (auto it = lastImageLine.globalMatch(xfconfListing(QStringLiteral("xfce4-desktop"))); it.hasNext();)
        images.append(it.next().captured(1));
    images.sort();
    // Two monitors with four workspaces each that show one picture give a single entry.
    images.removeDuplicates();
    return images;
}

Result<> startXfce(DesktopSession& session, const SessionEnvironment& xfconfEnvironment)
{
    const QString daemon = xfconfDaemon();
    if (daemon.isEmpty())
        return Unexpected(QStringLiteral("no Xfconf service file names its daemon"));
    if (session.start(daemon, {}, xfconfEnvironment) < 0)
        return Unexpected(session.errorString());
    // xfwm4 and xfdesktop must find Xfconf's name already owned; a call to an unowned name could
    // make the bus start a daemon of its own from the service file.
    if (!DesktopSession::waitUntil([] { return sessionServiceAvailable(xfconfService, false); }, xfceStartMs))
        return Unexpected(QStringLiteral("xfconfd did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    // xfdesktop waits for a window manager, and one that comes after it
    // reframes its window.
    if (session.start(QStringLiteral("xfwm4")) < 0)
        return Unexpected(session.errorString());
    if (!DesktopSession::waitUntil(windowManagerRunning, xfceStartMs))
        return Unexpected(QStringLiteral("xfwm4 did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    if (session.start(QStringLiteral("xfdesktop")) < 0)
        return Unexpected(session.errorString());
    if (!waitForDesktopWindow("xfdesktop", xfceStartMs))
        return Unexpected(QStringLiteral("xfdesktop did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    return {};
}

qint64 xfconfdPid()
{
    const QDBusReply<uint> pid = SessionBus().connection().interface()->servicePid(xfconfService);
    // The bus answers with an error when nobody owns the name; the signed 64-bit result leaves
    // room for -1 beside every possible uint.
    return pid.isValid() ? qint64(pid.value()) : -1;
}

bool endXfconfd(int signal)
{
    // Taken once, so that the last wait can tell the old owner from a new one. The check for a
    // positive value matters: kill() with -1 would signal every process it may reach. The process
    // can end before the bus drops its name, hence the wait for both.
    const qint64 pid = xfconfdPid();
    // Told to end while it is running rather than asleep in its loop (still
    // busy after the change, under load), xfconfd may end without writing its
    // channels; asleep, it always writes them first.
    return pid > 0 && DesktopSession::waitUntil([&] { return processState(pid) == "S"; }, 10000) &&
           ::kill(pid_t(pid), signal) == 0 &&
           DesktopSession::waitUntil([&] { return processEnded(pid) && xfconfdPid() != pid; }, 10000);
}

std::unique_ptr<RowDesktop> makeXfceRow()
{
    return std::make_unique<XfceRow>();
}
