// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// KDE Plasma's shell sets its wallpaper through its scripting interface:
// plasmashell runs a script over D-Bus in which each desktop (one per screen
// and activity) takes the image plugin's picture, fill mode and colour.
// Plasma's screens are its own (Qt's) and may differ from the X monitors, so
// the pictures follow Plasma's screens, matched by geometry; on Wayland they
// are matched to the compositor's outputs, whose device pixels the pictures
// have at every whole-number scale.

#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/desktop/sessionbus.h"
#include "platform/desktop/waylandoutputs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString plasmaService = QStringLiteral("org.kde.plasmashell");
const QString imagePlugin = QStringLiteral("org.kde.image");
// The image plugin's "Pad" fill mode: the picture 1:1, centred on the screen.
const QString padFillMode = QStringLiteral("6");
constexpr int scriptTimeoutMs = 20000;

// One desktop containment as plasmashell reports it, with its wallpaper.
struct PlasmaDesktopState {
    int id = 0;
    int screen = -1;
    QRect geometry;
    QString plugin;
    QString image;
    QString fillMode;
    QString colour;
};

// The wallpaper one desktop is to take.
struct WallpaperSetting {
    int id = 0;
    QString plugin;
    QString image;
    QString fillMode;
    QString colour;
};

// What the script printed, or plasmashell's error.
Result<QString> evaluateScript(const QString& script)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(plasmaService, QStringLiteral("/PlasmaShell"),
                                       QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script;
    SessionBus bus;
    const QDBusMessage reply = bus.connection().call(call, QDBus::Block, scriptTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Unexpected(reply.errorMessage().trimmed().section(QLatin1Char('\n'), 0, 0));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Unexpected(QStringLiteral("no answer"));
    return reply.arguments().constFirst().toString();
}

// `value` as a JavaScript expression: JSON, with the two line separators that
// older JavaScript does not allow in a string literal escaped as well.
QString scriptLiteral(const QJsonValue& value)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

const QString readScript = QStringLiteral(R"(
var states = [];
var all = desktops();
for (var i = 0; i < all.length; ++i) {
    var d = all[i];
    if (d.screen < 0)
        continue;
    var g = screenGeometry(d.screen);
    d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    states.push({id: d.id, screen: d.screen, x: g.x, y: g.y, width: g.width, height: g.height,
                 plugin: d.wallpaperPlugin, image: String(d.readConfig("Image")),
                 fillMode: String(d.readConfig("FillMode")), colour: String(d.readConfig("Color"))});
}
print(JSON.stringify(states));
)");

// Writes each setting to the desktop of its id. A desktop that is gone ends
// the script with an error, once the others have taken theirs: a restore
// puts back all it can.
const QString writeScript = QStringLiteral(R"(
var settings = %1;
var all = desktops();
var gone = [];
settings.forEach(function (setting) {
    var found = all.filter(function (d) { return d.id === setting.id; });
    if (found.length === 0) {
        gone.push(setting.id);
        return;
    }
    var d = found[0];
    d.wallpaperPlugin = setting.plugin;
    d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    d.writeConfig("Image", setting.image);
    d.writeConfig("FillMode", setting.fillMode);
    d.writeConfig("Color", setting.colour);
});
if (gone.length > 0)
    throw new Error("desktop " + gone.join(", ") + " is gone");
)");

std::optional<PlasmaDesktopState> parseState(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    if (!o.value(QLatin1String("id")).isDouble() || !o.value(QLatin1String("width")).isDouble())
        return std::nullopt;
    return PlasmaDesktopState{o.value(QLatin1String("id")).toInt(),
                              o.value(QLatin1String("screen")).toInt(-1),
                              QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                                    o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt()),
                              o.value(QLatin1String("plugin")).toString(),
                              o.value(QLatin1String("image")).toString(),
                              o.value(QLatin1String("fillMode")).toString(),
                              o.value(QLatin1String("colour")).toString()};
}

// The desktops plasmashell shows on a screen now; a reason when it cannot tell.
Result<QList<PlasmaDesktopState>> readDesktops()
{
    const Result<QString> read = evaluateScript(readScript);
    if (!read)
        return Unexpected(QStringLiteral("plasmashell did not answer (%1)").arg(read.error()));
    const Unexpected unreadable(QStringLiteral("plasmashell gave an unreadable list of desktops"));
    const QJsonDocument json = QJsonDocument::fromJson(read->toUtf8());
    if (!json.isArray())
        return unreadable;
    QList<PlasmaDesktopState> states;
    for (const QJsonValue& value : json.array()) {
        const std::optional<PlasmaDesktopState> state = parseState(value);
        if (!state)
            return unreadable;
        states.append(*state);
    }
    if (states.isEmpty())
        return Unexpected(QStringLiteral("plasmashell shows no desktop on any screen"));
    return states;
}

QRect boundingBox(const QList<Monitor>& monitors)
{
    QRect box;
    for (const Monitor& monitor : monitors)
        box |= monitor.geometry;
    return box;
}

// Plasma's screens, named as X names the monitor of the same geometry.
// Screens that mirror each other share one picture.
QList<Monitor> plasmaScreens(QList<PlasmaDesktopState> states, const QList<Monitor>& xMonitors)
{
    std::sort(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.screen < b.screen; });
    QList<Monitor> screens;
    for (const PlasmaDesktopState& state : states) {
        if (std::any_of(screens.begin(), screens.end(), [&](const Monitor& m) { return m.geometry == state.geometry; }))
            continue;
        const auto x = std::find_if(xMonitors.begin(), xMonitors.end(),
                                    [&](const Monitor& m) { return m.geometry == state.geometry; });
        screens.append({x != xMonitors.end() ? x->name : QString(), state.geometry,
                        x != xMonitors.end() ? x->primary : state.screen == 0});
    }
    return screens;
}

// Where a monitor lies in Plasma's own layout, which is in logical pixels.
QRect layoutGeometry(const Monitor& monitor)
{
    const int ratio = std::max(monitor.pixelRatio, 1);
    return {monitor.geometry.topLeft() / ratio, monitor.geometry.size() / ratio};
}

// Plasma's screens on Wayland, each at the size in device pixels of the
// output it lies on, with that output's scale: Plasma lays out in logical
// pixels and shows a picture marked "@2x" at half its size, 1:1 at scale 2.
// Qt marks only whole-number scales, so at any other no picture is 1:1.
Result<QList<Monitor>> plasmaWaylandScreens(const QList<PlasmaDesktopState>& states)
{
    const Result<WaylandOutputs> read = readWaylandOutputs();
    if (!read)
        return Unexpected(read.error());
    QList<Monitor> screens;
    for (const Monitor& screen : plasmaScreens(states, {})) {
        const auto output = std::find_if(read->outputs.begin(), read->outputs.end(),
                                         [&](const WaylandOutput& o) { return o.logical == screen.geometry; });
        if (output == read->outputs.end())
            return Unexpected(QStringLiteral("no Wayland output lies where Plasma's screen at %1,%2 does")
                                  .arg(screen.geometry.x())
                                  .arg(screen.geometry.y()));
        const int ratio = int(std::lround(output->scale()));
        if (ratio < 1 || output->physical.geometry.size() != output->logical.size() * ratio)
            return Unexpected(QStringLiteral("the output %1 is scaled by %2, at which Plasma shows no picture 1:1")
                                  .arg(output->physical.name)
                                  .arg(output->scale()));
        Monitor monitor = output->physical;
        monitor.pixelRatio = ratio;
        screens.append(monitor);
    }
    return screens;
}

// The colour as Plasma may store it: "#rrggbb" or "r,g,b".
std::optional<QRgb> plasmaColour(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() == 3) {
        int rgb[3] = {};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = parts[i].trimmed().toInt(&ok);
            if (!ok || rgb[i] < 0 || rgb[i] > 255)
                return std::nullopt;
        }
        return qRgb(rgb[0], rgb[1], rgb[2]);
    }
    bool ok = false;
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')) || !ok)
        return std::nullopt;
    return qRgb(qRed(value), qGreen(value), qBlue(value));
}

bool holds(const PlasmaDesktopState& state, const WallpaperSetting& setting)
{
    return state.plugin == setting.plugin && state.image == setting.image && state.fillMode == setting.fillMode &&
           plasmaColour(state.colour) == plasmaColour(setting.colour);
}

Result<> writeSettings(const QList<WallpaperSetting>& settings)
{
    QJsonArray list;
    for (const WallpaperSetting& s : settings)
        list.append(QJsonObject{{QStringLiteral("id"), s.id},
                                {QStringLiteral("plugin"), s.plugin},
                                {QStringLiteral("image"), s.image},
                                {QStringLiteral("fillMode"), s.fillMode},
                                {QStringLiteral("colour"), s.colour}});
    const Result<QString> written = evaluateScript(writeScript.arg(scriptLiteral(list)));
    if (!written)
        return Unexpected(written.error());
    return {};
}

QString imageUrl(const QString& path)
{
    // Encoded, so that '#', '%' or '?' in a directory's name stay part of the path.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

class PlasmaDesktop final : public PictureFileDesktop {
public:
    PlasmaDesktop() : PictureFileDesktop(QStringLiteral("kde"), Layout::PerMonitor) {}

private:
    [[nodiscard]] Result<> readMonitors(QList<Monitor>& monitors) override;
    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>& monitors) override;

    [[nodiscard]] Result<> plan(const QList<PictureFile>& files, QRgb colour, const QList<PlasmaDesktopState>& states,
                                QList<WallpaperSetting>& wanted, QList<WallpaperSetting>& before) const;
    [[nodiscard]] Result<> verify(const QList<WallpaperSetting>& wanted) const;
};

Result<> PlasmaDesktop::readMonitors(QList<Monitor>& monitors)
{
    const Result<QList<PlasmaDesktopState>> states = readDesktops();
    if (!states)
        return Unexpected(failure(states.error()));
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        Result<QList<Monitor>> screens = plasmaWaylandScreens(*states);
        if (!screens)
            return Unexpected(failure(screens.error()));
        monitors = std::move(*screens);
        return {};
    }
    const QList<Monitor> xMonitors = x11Monitors();
    monitors = plasmaScreens(*states, xMonitors);
    // A scaled Plasma lays its screens out in other units than X's pixels,
    // and would not show the picture 1:1.
    if (!xMonitors.isEmpty() && boundingBox(monitors) != boundingBox(xMonitors))
        return Unexpected(failure(QStringLiteral("Plasma's screens do not cover the X screen 1:1")));
    return {};
}

Result<> PlasmaDesktop::plan(const QList<PictureFile>& files, QRgb colour, const QList<PlasmaDesktopState>& states,
                             QList<WallpaperSetting>& wanted, QList<WallpaperSetting>& before) const
{
    for (const PictureFile& file : files) {
        bool shown = false;
        for (const PlasmaDesktopState& state : states) {
            if (state.geometry != layoutGeometry(file.monitor))
                continue;
            wanted.append({state.id, imagePlugin, imageUrl(file.path), padFillMode, htmlColour(colour)});
            // An empty value is a key the desktop did not have, which Plasma
            // reads as its default: written back empty, it shows the same.
            before.append({state.id, state.plugin, state.image, state.fillMode, state.colour});
            shown = true;
        }
        if (!shown)
            return Unexpected(failure(QStringLiteral("Plasma has no desktop on the screen at %1,%2")
                                          .arg(file.monitor.geometry.x())
                                          .arg(file.monitor.geometry.y())));
    }
    return {};
}

Result<> PlasmaDesktop::verify(const QList<WallpaperSetting>& wanted) const
{
    const Result<QList<PlasmaDesktopState>> states = readDesktops();
    if (!states)
        return Unexpected(failure(states.error()));
    for (const WallpaperSetting& setting : wanted) {
        const auto state = std::find_if(states->begin(), states->end(),
                                        [&](const PlasmaDesktopState& s) { return s.id == setting.id; });
        if (state == states->end() || !holds(*state, setting))
            return Unexpected(
                failure(QStringLiteral("plasmashell did not keep the wallpaper of desktop %1").arg(setting.id)));
    }
    return {};
}

Result<> PlasmaDesktop::set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>&)
{
    const Result<QList<PlasmaDesktopState>> states = readDesktops();
    if (!states)
        return Unexpected(failure(states.error()));
    QList<WallpaperSetting> wanted;
    QList<WallpaperSetting> before;
    if (Result<> planned = plan(files, colour, *states, wanted, before); !planned)
        return planned;
    Result<> result;
    handingOver();
    if (const Result<> written = writeSettings(wanted); !written)
        result = Unexpected(failure(QStringLiteral("the wallpaper script failed (%1)").arg(written.error())));
    else {
        aboutToReadBack();
        result = verify(wanted);
    }
    // plasmashell may be gone; then it comes back with what it saved.
    if (!result && writeSettings(before) && verify(before))
        putBack();
    return result;
}

}  // namespace

DesktopKind kdeDesktopKind()
{
    return {QStringLiteral("kde"),
            {QStringLiteral("KDE")},
            {"plasmashell"},
            [] { return sessionServiceUnreachable(QStringLiteral("kde"), plasmaService, false); },
            [] { return std::make_unique<PlasmaDesktop>(); }};
}
