// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/plasmarow.h"

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/sessionbus.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11desktopwindow.h"
#include "support/desktopsession.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUrl>

#include <csignal>

namespace {

// Runs a real Plasma for the tests and compares what it holds and shows with Kelvo's pictures. The
// window manager or compositor starts first and plasmashell after it, and each start waits for a
// sign that the process is up before going on. Questions go to plasmashell as scripts through
// qdbus; the desktops come back as JSON and become ShownWallpaper entries, from which the setting
// check and the list of pictures are worked out. The row class for the shared contract uses the
// X11 start, while the Wayland start and its screenshot are free functions that work on the
// caller's session.
constexpr int plasmaStartMs = 90000;
const QString plasmaService = QStringLiteral("org.kde.plasmashell");

// The ground for both kinds of session: kwin_x11 takes it as it is, and plasmashell and the
// Wayland session take changed copies.
const SessionEnvironment plasmaEnvironment{
    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
    {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE")},
    {QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true")},
    {QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5")},
};

// Owns the session and remembers plasmashell's pid, which start() and restart() replace and both
// ways of ending use. kwin's pid isn't kept: ending and restarting concern plasmashell, and
// kwin_x11 stays up under it.
class PlasmaRow final : public RowDesktop {
public:
    [[nodiscard]] Result<> start() override
    {
        if (!session_.isValid())
            return Unexpected(session_.errorString());
        const Result<qint64> plasmashell = startPlasma(session_);
        // A failed start leaves -1 here, while its error text goes on to the caller.
        plasmashell_ = plasmashell.value_or(-1);
        return plasmashell ? Result<>() : Unexpected(plasmashell.error());
    }

    [[nodiscard]] QRegion visible() const override { return plasmaVisible(); }
    // The settings are asked first: when they differ, the result says which desktop holds what and
    // the screen isn't read. With matching settings the samples are compared, which catches a
    // plasmashell that holds the picture but hasn't drawn it.
    [[nodiscard]] QString mismatch(const QList<Sample>& samples) override
    {
        const QString held = plasmaSettingMismatch();
        return held.isEmpty() ? screenMismatch(samples) : held;
    }
    [[nodiscard]] std::optional<QStringList> namedPictures() override { return shownPictures(); }

    bool end() override
    {
        session_.end(plasmashell_);
        return waitUntilPlasmashellGone();
    }
    // SIGKILL can't be caught, so plasmashell gets no chance to save anything. The bus drops its
    // name once the connection closes, and the wait for that makes sure a later read finds no
    // plasmashell.
    bool endBeforeReadBack() override
    {
        return ::kill(pid_t(plasmashell_), SIGKILL) == 0 && waitUntilPlasmashellGone();
    }
    // plasmashell saved its configuration as the script ended: it comes back
    // naming what it last took.
    bool restart() override
    {
        session_.end(plasmashell_);
        // A start that fails becomes -1, which the comparison below turns into false. Its error
        // text is dropped, so logs() is the place to look.
        plasmashell_ = startPlasmashell(session_).value_or(-1);
        return plasmashell_ > 0;
    }

    [[nodiscard]] QByteArray logs() const override { return session_.logs(); }

private:
    DesktopSession session_;
    qint64 plasmashell_ = -1;
};

}  // namespace

// Blocks for at most 30 seconds. A timeout, a crash and a nonzero exit code give the same null
// string, so a caller in a wait loop can simply ask again. The trim removes the line end after the
// printed value.
QString plasmaScript(const QString& script)
{
    QProcess qdbus;
    // qdbus-qt5's own, whichever Qt qtchooser's /usr/bin/qdbus would pick.
    qdbus.start(
        QStringLiteral("/usr/lib/qt5/bin/qdbus"),
        {plasmaService, QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"), script});
    if (!qdbus.waitForFinished(30000) || qdbus.exitStatus() != QProcess::NormalExit || qdbus.exitCode() != 0)
        return {};
    return QString::fromUtf8(qdbus.readAllStandardOutput()).trimmed();
}

// A desktop with a negative screen number is on no screen and is left out. The script's push order
// is the index order read below: 0 to 3 the rectangle, 4 the plugin, 5 the image, 6 the fill mode,
// 7 the colour, so both must change together. FillMode and Color go through String() because
// toString() gives an empty string for a JSON number.
QList<ShownWallpaper> shownWallpapers()
{
    const QString json = plasmaScript(QStringLiteral(R"(
        var out = [];
        desktops().forEach(function (d) {
            if (d.screen < 0)
                return;
            var g = screenGeometry(d.screen);
            d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
            out.push([g.x, g.y, g.width, g.height, d.wallpaperPlugin, d.readConfig("Image"),
                      String(d.readConfig("FillMode")), String(d.readConfig("Color"))]);
        });
        print(JSON.stringify(out));)"));
    QList<ShownWallpaper> shown;
    // A failed script gives an empty string, which parses to no document and so to an empty list,
    // the same as a plasmashell with no desktop on a screen.
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonArray a = value.toArray();
        shown.append({QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()), a[4].toString(), a[5].toString(),
                      a[6].toString(), a[7].toString()});
    }
    return shown;
}

QString plasmaSettingMismatch()
{
    const QList<ShownWallpaper> shown = shownWallpapers();
    // Without this check an empty list would skip the loop below and count as a match.
    if (shown.isEmpty())
        return QStringLiteral("plasmashell shows no desktop");
    // The mask drops the alpha byte and the width of 6 keeps leading zeros: 0xFF00407F becomes
    // #00407f. The hex digits come out in lower case, hence the toLower() on the colour
    // plasmashell holds.
    const QString colour = QStringLiteral("#%1").arg(wallpaperDesktopColour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    QStringList wrong;
    for (const ShownWallpaper& s : shown) {
        // The setting is a URL, and toLocalFile() gives an empty path for anything but a file URL.
        // A picture that can't be read is a null image of 0x0, so it is reported as one of the
        // wrong size.
        const QSize picture = QImage(QUrl(s.image).toLocalFile()).size();
        if (s.plugin != QLatin1String("org.kde.image") || s.fillMode != QLatin1String("6") ||
            s.colour.toLower() != colour || picture != s.screen.size())
            wrong.append(QStringLiteral("the desktop on %1,%2 %3x%4 holds %5 %6 in mode %7 on %8 (%9x%10)")
                             .arg(s.screen.x())
                             .arg(s.screen.y())
                             .arg(s.screen.width())
                             .arg(s.screen.height())
                             .arg(s.plugin, s.image, s.fillMode, s.colour)
                             .arg(picture.width())
                             .arg(picture.height()));
    }
    return wrong.join(QStringLiteral("; "));
}

QStringList shownPictures()
{
    QStringList paths;
    for (const ShownWallpaper& s : shownWallpapers())
        paths.append(QUrl(s.image).toLocalFile());
    paths.sort();
    paths.removeDuplicates();
    return paths;
}

QRegion plasmaVisible()
{
    QRegion region;
    // A 1280x800 monitor at the origin keeps rows 0 to 749.
    for (const Monitor& monitor : x11Monitors())
        region += monitor.geometry.adjusted(0, 0, 0, -plasmaPanelRows);
    return region;
}

Result<qint64> startPlasma(DesktopSession& session)
{
    if (session.start(QStringLiteral("kwin_x11"), {}, plasmaEnvironment) < 0)
        return Unexpected(session.errorString());
    // kwin_x11 counts as up once its name is on the bus. Each wait has its own 90 seconds, so a
    // whole start may take longer than that.
    if (!DesktopSession::waitUntil([] { return sessionServiceAvailable(QStringLiteral("org.kde.KWin"), false); },
                                   plasmaStartMs))
        return Unexpected(QStringLiteral("kwin_x11 did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    return startPlasmashell(session);
}

// Needs a window manager already running, for the first start as for a restart. A script that
// fails reads as 0 desktops, so the first wait also covers the time before plasmashell answers at
// all; the window is looked for after that.
Result<qint64> startPlasmashell(DesktopSession& session)
{
    SessionEnvironment environment = plasmaEnvironment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), session.dataHome());
    const qint64 plasmashell = session.start(QStringLiteral("plasmashell"), {}, environment);
    if (plasmashell < 0)
        return Unexpected(session.errorString());
    // It answers before it has made its desktops; ready once it shows one.
    if (!DesktopSession::waitUntil([] { return plasmaScript(QStringLiteral("print(desktops().length)")).toInt() > 0; },
                                   plasmaStartMs) ||
        !waitForDesktopWindow("plasmashell", plasmaStartMs))
        return Unexpected(QStringLiteral("plasmashell did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    return plasmashell;
}

namespace {

// kwin_wayland's file capability (cap_sys_resource) makes the loader drop
// LD_* and the session's own environment for it: a copy carries none.
Result<QString> kwinWaylandCopy(const DesktopSession& session)
{
    const QString copy = session.path() + QStringLiteral("/kwin_wayland");
    // An existing copy is reused, since QFile::copy() refuses to overwrite and a second start in
    // the same session would fail.
    if (!QFile::exists(copy) && !QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), copy))
        return Unexpected(QStringLiteral("cannot copy kwin_wayland"));
    if (!QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return Unexpected(QStringLiteral("cannot make the copy of kwin_wayland runnable"));
    return copy;
}

// insert() replaces a key that is already there, so xcb gives way to wayland while the KDE
// variables stay.
SessionEnvironment plasmaWaylandEnvironment(const DesktopSession& session, const QString& socket)
{
    SessionEnvironment environment = plasmaEnvironment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), session.dataHome());
    return environment;
}

// The services the bus starts for plasmashell (kactivitymanagerd) must find
// the compositor too, or plasmashell gives up.
bool exportToTheBus(const SessionEnvironment& environment)
{
    // One NAME=value argument per variable. The bus hands them to services it starts from then on,
    // and one already running keeps its old values, so this has to come before plasmashell.
    QStringList variables;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        variables.append(it.key() + QLatin1Char('=') + it.value());
    QProcess update;
    update.start(QStringLiteral("dbus-update-activation-environment"), variables);
    return update.waitForFinished(10000) && update.exitStatus() == QProcess::NormalExit && update.exitCode() == 0;
}

}  // namespace

// The steps depend on each other: the socket must exist before a client can connect, and the bus
// must know it before starting services for plasmashell. Unlike in startPlasmashell(), the number
// of desktops alone tells that plasmashell is ready, with no wait for a desktop window. The
// returned pids let the caller end either process.
Result<PlasmaWayland> startPlasmaWayland(DesktopSession& session, const QString& scale)
{
    const Result<QString> kwin = kwinWaylandCopy(session);
    if (!kwin)
        return Unexpected(kwin.error());
    PlasmaWayland plasma{QStringLiteral("kelvo-kwin")};
    const SessionEnvironment environment = plasmaWaylandEnvironment(session, plasma.socket);
    plasma.kwin = session.start(*kwin,
                                {QStringLiteral("--virtual"), QStringLiteral("--width"), QStringLiteral("1280"),
                                 QStringLiteral("--height"), QStringLiteral("800"), QStringLiteral("--output-count"),
                                 QStringLiteral("1"), QStringLiteral("--scale"), scale, QStringLiteral("--xwayland"),
                                 QStringLiteral("--socket"), plasma.socket, QStringLiteral("--no-lockscreen")},
                                {{QStringLiteral("WAYLAND_DISPLAY"), QString()}});
    const QString socketPath = session.runtimeDir() + QLatin1Char('/') + plasma.socket;
    // The chain stops at the first failure: no wait for the socket when kwin wasn't started, and
    // no export without a socket.
    if (plasma.kwin < 0 || !DesktopSession::waitUntil([&] { return QFileInfo(socketPath).exists(); }, plasmaStartMs) ||
        !exportToTheBus(environment))
        return Unexpected(QStringLiteral("kwin_wayland did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    plasma.plasmashell = session.start(QStringLiteral("plasmashell"), {}, environment);
    if (plasma.plasmashell < 0 ||
        !DesktopSession::waitUntil([] { return plasmaScript(QStringLiteral("print(desktops().length)")).toInt() > 0; },
                                   plasmaStartMs))
        return Unexpected(QStringLiteral("plasmashell did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    return plasma;
}

// spectacle asks kwin for the screen, which kwin grants to spectacle alone.
QImage plasmaWaylandScreenshot(const DesktopSession& session, const PlasmaWayland& plasma)
{
    const QString file = session.path() + QStringLiteral("/spectacle.png");
    // A run that writes nothing would otherwise leave the earlier picture to be taken for the new
    // one.
    QFile::remove(file);
    QProcess spectacle;
    // A copy for spectacle alone; the test's own variables stay as they are.
    QProcessEnvironment env = session.environment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), plasma.socket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    spectacle.setProcessEnvironment(env);
    spectacle.start(QStringLiteral("spectacle"),
                    {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("-f"), QStringLiteral("-o"), file});
    if (!spectacle.waitForFinished(30000) || spectacle.exitCode() != 0)
        return {};
    // A file that can't be read stays a null image through the conversion. Any other ends as
    // 32-bit RGB, whatever the PNG's own format.
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

bool waitUntilPlasmashellGone()
{
    return DesktopSession::waitUntil([] { return !sessionServiceAvailable(plasmaService, false); }, plasmaStartMs);
}

std::unique_ptr<RowDesktop> makePlasmaRow()
{
    return std::make_unique<PlasmaRow>();
}
