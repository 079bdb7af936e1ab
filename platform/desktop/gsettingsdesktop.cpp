// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// GNOME and its family (Budgie, Unity), Cinnamon and MATE keep the wallpaper
// in GSettings, stored by dconf. A setting only counts once dconf has written
// it: GSettings falls back to keeping values in memory when it has no dconf,
// and dconf drops a write it cannot deliver with no more than a warning.

// GIO first: its headers use names that Qt's keywords would replace.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/desktop/sessionbus.h"
#include "platform/handle.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

// A reference to a GObject of type T.
template <typename T> using GLibObject = UniqueHandle<PointerTraits<T, g_object_unref>>;
using Settings = GLibObject<GSettings>;
using SettingsBackend = GLibObject<GSettingsBackend>;

using Schema = UniqueHandle<PointerTraits<GSettingsSchema, g_settings_schema_unref>>;
using SchemaKey = UniqueHandle<PointerTraits<GSettingsSchemaKey, g_settings_schema_key_unref>>;
using Variant = UniqueHandle<PointerTraits<GVariant, g_variant_unref>>;
using OwnedText = UniqueHandle<PointerTraits<gchar, g_free>>;

const char dconfService[] = "ca.desrt.dconf";
const char dconfBackendType[] = "DConfSettingsBackend";

// Where one desktop keeps its background.
struct Background {
    const char* schema;
    const char* pictureKey;
    bool pictureIsUri;                    // a file:// URI, else a plain path
    const char* displayConfig = nullptr;  // its compositor's display configuration on the bus, if known
};

// One key Kelvo sets. Keys a desktop's schema may lack (other versions, the
// other desktops of the family) are optional and skipped where absent.
struct Setting {
    const char* key;
    Variant value;
    bool required = true;
};

Variant text(const QString& value)
{
    return Variant(g_variant_ref_sink(g_variant_new_string(value.toUtf8().constData())));
}

Variant number(int value)
{
    return Variant(g_variant_ref_sink(g_variant_new_int32(value)));
}

Variant truth(bool value)
{
    return Variant(g_variant_ref_sink(g_variant_new_boolean(value)));
}

QString fileUri(const QString& path)
{
    const OwnedText uri(g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr));
    return uri ? QString::fromUtf8(uri.get()) : QString();
}

QString printed(GVariant* value)
{
    const OwnedText text(g_variant_print(value, FALSE));
    return QString::fromUtf8(text.get());
}

// The picture alone on its colour, 1:1: centred on one monitor, one
// bounding-box picture spanning several.
std::vector<Setting> wantedSettings(const Background& background, const QString& file, QRgb colour, bool spanning)
{
    const QString picture = background.pictureIsUri ? fileUri(file) : file;
    std::vector<Setting> settings;
    settings.push_back({background.pictureKey, text(picture)});
    if (background.pictureIsUri)
        settings.push_back({"picture-uri-dark", text(picture), false});
    settings.push_back({"picture-options", text(spanning ? QStringLiteral("spanned") : QStringLiteral("centered"))});
    settings.push_back({"primary-color", text(htmlColour(colour))});
    settings.push_back({"color-shading-type", text(QStringLiteral("solid")), false});
    settings.push_back({"picture-opacity", number(100), false});
    settings.push_back({"draw-background", truth(true), false});
    return settings;
}

Schema lookupSchema(const char* id)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return Schema(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// Why `setting` cannot be set in `schema`; empty when it can. GSettings ends
// the process on a key its schema lacks or a value of the wrong type.
QString unsettable(GSettingsSchema* schema, const Setting& setting)
{
    if (!g_settings_schema_has_key(schema, setting.key))
        return QStringLiteral("the schema %1 has no key %2")
            .arg(QString::fromUtf8(g_settings_schema_get_id(schema)), QString::fromUtf8(setting.key));
    const SchemaKey key(g_settings_schema_get_key(schema, setting.key));
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()),
                              g_variant_get_type(setting.value.get())) ||
        !g_settings_schema_key_range_check(key.get(), setting.value.get()))
        return QStringLiteral("the key %1 does not take %2")
            .arg(QString::fromUtf8(setting.key), printed(setting.value.get()));
    return {};
}

// Drops the optional settings the schema cannot take; fails with the reason
// a required one cannot be set.
Result<> keepSettable(GSettingsSchema* schema, std::vector<Setting>& settings)
{
    std::vector<Setting> settable;
    for (Setting& setting : settings) {
        const QString why = unsettable(schema, setting);
        if (why.isEmpty())
            settable.push_back(std::move(setting));
        else if (setting.required)
            return Unexpected(why);
    }
    settings = std::move(settable);
    return {};
}

bool isDconf(GSettingsBackend* backend)
{
    return backend && qstrcmp(G_OBJECT_TYPE_NAME(backend), dconfBackendType) == 0;
}

// GLib's shared session connection, which dconf writes through. By default
// it ends the whole process when the bus goes away; Kelvo reports the failure
// instead. Held while dconf is used, so that dconf takes this one over.
using Connection = GLibObject<GDBusConnection>;

Connection sharedSessionConnection()
{
    Connection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus)
        g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    return bus;
}

// Empty when `background` can be set and will be stored, else why not.
QString unreachable(const QString& desktop, const Background& background)
{
    if (!lookupSchema(background.schema))
        return QStringLiteral("%1: the schema %2 is not installed").arg(desktop, QString::fromUtf8(background.schema));
    const SettingsBackend backend(g_settings_backend_get_default());
    if (!isDconf(backend.get()))
        return QStringLiteral("%1: GSettings would not store the setting (its backend is %2, not dconf)")
            .arg(desktop, QString::fromUtf8(backend ? G_OBJECT_TYPE_NAME(backend.get()) : "none"));
    return sessionServiceUnreachable(desktop, QString::fromLatin1(dconfService));
}

// The first logical monitor of Mutter's display configuration that is
// scaled: Mutter draws a centred or spanned picture at its size divided by
// the scale, so no picture is shown 1:1 there. Empty when none is, or when
// no compositor of the desktop answers for its configuration.
QString scaledMonitor(GDBusConnection* bus, const char* displayConfig)
{
    static const char statePath[] = "/org/gnome/Mutter/DisplayConfig";
    static const char stateInterface[] = "org.gnome.Mutter.DisplayConfig";
    if (!bus)
        return {};
    const Variant state(
        g_dbus_connection_call_sync(bus, displayConfig, statePath, stateInterface, "GetCurrentState", nullptr,
                                    G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"),
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr));
    if (!state)
        return {};
    const Variant logicalMonitors(g_variant_get_child_value(state.get(), 2));
    for (gsize i = 0; i < g_variant_n_children(logicalMonitors.get()); ++i) {
        const Variant logical(g_variant_get_child_value(logicalMonitors.get(), i));
        double scale = 1.0;
        g_variant_get_child(logical.get(), 2, "d", &scale);
        if (scale == 1.0)
            continue;
        const Variant monitors(g_variant_get_child_value(logical.get(), 5));
        const char* connector = "";
        if (g_variant_n_children(monitors.get()) > 0)
            g_variant_get_child(monitors.get(), 0, "(&s&s&s&s)", &connector, nullptr, nullptr, nullptr);
        return QStringLiteral("the monitor %1 is scaled by %2, at which the picture is drawn at 1/%2 of its size")
            .arg(QString::fromUtf8(connector))
            .arg(scale);
    }
    return {};
}

// A key's value as the user set it; none where the key is at its default.
struct SavedValue {
    const char* key;
    Variant value;
};

std::vector<SavedValue> userValues(GSettings* settings, const std::vector<Setting>& keys)
{
    std::vector<SavedValue> saved;
    for (const Setting& setting : keys)
        saved.push_back({setting.key, Variant(g_settings_get_user_value(settings, setting.key))});
    return saved;
}

// All of them in one change, which dconf has handled when this returns.
void writeSettings(GSettings* settings, const std::vector<Setting>& values)
{
    g_settings_delay(settings);
    for (const Setting& setting : values)
        g_settings_set_value(settings, setting.key, setting.value.get());
    g_settings_apply(settings);
    g_settings_sync();
}

void restoreSettings(GSettings* settings, const std::vector<SavedValue>& saved)
{
    g_settings_delay(settings);
    for (const SavedValue& old : saved) {
        if (old.value)
            g_settings_set_value(settings, old.key, old.value.get());
        else
            g_settings_reset(settings, old.key);
    }
    g_settings_apply(settings);
    g_settings_sync();
}

// The first key that does not read `values` back, as "key reads value";
// empty when all do. A new settings object reads what dconf now holds: once
// synced, this process keeps no change of its own pending.
QString firstDifference(GSettingsSchema* schema, const std::vector<Setting>& values)
{
    const Settings fresh(g_settings_new_full(schema, nullptr, nullptr));
    for (const Setting& setting : values) {
        const Variant read(g_settings_get_value(fresh.get(), setting.key));
        if (!g_variant_equal(read.get(), setting.value.get()))
            return QStringLiteral("%1 reads %2").arg(QString::fromUtf8(setting.key), printed(read.get()));
    }
    return {};
}

// Whether the session bus that dconf writes through still answers. dconf's
// database reads back without it, but a session whose bus has ended has no
// desktop left to show what the database holds.
bool stillAnswers(GDBusConnection* bus)
{
    constexpr int answerTimeoutMs = 5000;
    if (!bus || g_dbus_connection_is_closed(bus))
        return false;
    const Variant id(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                                 G_DBUS_CALL_FLAGS_NONE, answerTimeoutMs, nullptr, nullptr));
    return id.isValid();
}

// Why the desktop does not hold `wanted` now; empty when it does.
QString unheld(GSettingsSchema* schema, const std::vector<Setting>& wanted, bool busAnswers)
{
    if (const QString differs = firstDifference(schema, wanted); !differs.isEmpty())
        return QStringLiteral("the setting did not hold (%1)").arg(differs);
    if (!busAnswers)
        return QStringLiteral("the session bus ended before the setting was read back");
    return {};
}

// Whether dconf holds `setting` now.
bool holds(GSettingsSchema* schema, const Setting& setting)
{
    const Settings fresh(g_settings_new_full(schema, nullptr, nullptr));
    const Variant read(g_settings_get_value(fresh.get(), setting.key));
    return g_variant_equal(read.get(), setting.value.get());
}

class GSettingsDesktop final : public PictureFileDesktop {
public:
    GSettingsDesktop(QString name, Background background)
        : PictureFileDesktop(std::move(name), Layout::Spanning), background_(background)
    {
    }

private:
    [[nodiscard]] Result<> readMonitors(QList<Monitor>& monitors) override
    {
        if (background_.displayConfig)
            if (const QString why = scaledMonitor(sharedSessionConnection().get(), background_.displayConfig);
                !why.isEmpty())
                return Unexpected(failure(why));
        return PictureFileDesktop::readMonitors(monitors);
    }

    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>& monitors) override
    {
        if (const QString why = unreachable(name(), background_); !why.isEmpty())
            return Unexpected(why);
        const Connection bus = sharedSessionConnection();
        const Schema schema = lookupSchema(background_.schema);
        std::vector<Setting> wanted = wantedSettings(background_, files.first().path, colour, monitors.size() > 1);
        if (const Result<> kept = keepSettable(schema.get(), wanted); !kept)
            return Unexpected(failure(kept.error()));
        const Settings settings(g_settings_new_full(schema.get(), nullptr, nullptr));
        const std::vector<SavedValue> saved = userValues(settings.get(), wanted);
        handingOver();
        writeSettings(settings.get(), wanted);
        aboutToReadBack();
        const bool answers = stillAnswers(bus.get());
        const QString why = unheld(schema.get(), wanted, answers);
        if (why.isEmpty())
            return {};
        // Without the bus nothing reaches dconf: its database keeps what it took.
        if (answers)
            restoreSettings(settings.get(), saved);
        // The picture comes first of the settings.
        if (!holds(schema.get(), wanted.front()))
            putBack();
        return Unexpected(failure(why));
    }

    Background background_;
};

constexpr Background gnomeBackground{"org.gnome.desktop.background", "picture-uri", true,
                                     "org.gnome.Mutter.DisplayConfig"};
constexpr Background cinnamonBackground{"org.cinnamon.desktop.background", "picture-uri", true};
constexpr Background mateBackground{"org.mate.background", "picture-filename", false};

DesktopKind gsettingsKind(const QString& name, QStringList sessionNames, QByteArrayList windowClasses,
                          Background background)
{
    return {name, std::move(sessionNames), std::move(windowClasses),
            [name, background] { return unreachable(name, background); },
            [name, background] { return std::make_unique<GSettingsDesktop>(name, background); }};
}

}  // namespace

DesktopKind gnomeDesktopKind()
{
    return gsettingsKind(QStringLiteral("gnome"),
                         {QStringLiteral("GNOME"), QStringLiteral("Budgie"), QStringLiteral("Unity")}, {"nautilus"},
                         gnomeBackground);
}

DesktopKind cinnamonDesktopKind()
{
    return gsettingsKind(QStringLiteral("cinnamon"), {QStringLiteral("X-Cinnamon")}, {"nemo-desktop"},
                         cinnamonBackground);
}

DesktopKind mateDesktopKind()
{
    return gsettingsKind(QStringLiteral("mate"), {QStringLiteral("MATE")}, {"caja"}, mateBackground);
}
