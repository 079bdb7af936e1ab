// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// XFCE's xfdesktop keeps the wallpaper in Xfconf: channel xfce4-desktop, one
// set of properties for each monitor (by its RandR output name, else its
// index) and each workspace. Kelvo talks to xfconfd over D-Bus on a connection
// of its own, so that a session bus that went away since the last apply is
// seen as gone instead of as Qt's cached connection.

#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/picturefiledesktop.h"
#include "platform/desktop/sessionbus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

const QString xfconfService = QStringLiteral("org.xfce.Xfconf");
const QString desktopChannel = QStringLiteral("xfce4-desktop");
const QString windowManagerChannel = QStringLiteral("xfwm4");
constexpr int callTimeoutMs = 10000;  // xfconfd may have to be started by the bus first

// Xfconf's arrays travel as "av"; QtDBus hands them over unread. Everything
// else arrives as the plain value.
QVariant plainValue(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    const auto argument = value.value<QDBusArgument>();
    QVariantList items;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant item;
        argument >> item;
        items.append(item.variant());
    }
    argument.endArray();
    return items;
}

// One property as xfconfd holds it, or its absence.
struct Stored {
    bool exists = false;
    QVariant value;  // plain, as plainValue gives it
};

// A private connection to xfconfd for the length of one apply.
class Xfconf {
public:
    [[nodiscard]] QString unreachable() const
    {
        if (!bus_.isConnected())
            return QStringLiteral("no session bus (%1)").arg(bus_.error());
        return {};
    }

    // The property (or its absence), else why it could not be read.
    [[nodiscard]] Result<Stored> get(const QString& channel, const QString& property)
    {
        const QDBusMessage reply = call(QStringLiteral("GetProperty"), {channel, property});
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
            return Stored{true, plainValue(reply.arguments().first().value<QDBusVariant>().variant())};
        if (reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound"))
            return Stored{};
        return Unexpected(failed(QStringLiteral("read"), property, reply));
    }

    [[nodiscard]] Result<> set(const QString& property, const QVariant& value)
    {
        const QDBusMessage reply =
            call(QStringLiteral("SetProperty"), {desktopChannel, property, QVariant::fromValue(QDBusVariant(value))});
        if (reply.type() == QDBusMessage::ReplyMessage)
            return {};
        return Unexpected(failed(QStringLiteral("set"), property, reply));
    }

    [[nodiscard]] bool remove(const QString& property)
    {
        return call(QStringLiteral("ResetProperty"), {desktopChannel, property, false}).type() ==
               QDBusMessage::ReplyMessage;
    }

    // Every property under `base` (no trailing slash) with its plain value.
    [[nodiscard]] Result<QVariantMap> properties(const QString& base)
    {
        const QDBusMessage reply = call(QStringLiteral("GetAllProperties"), {desktopChannel, base});
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            QVariantMap all;
            reply.arguments().first().value<QDBusArgument>() >> all;
            for (QVariant& value : all)
                value = plainValue(value);
            return all;
        }
        // A base with nothing under it is an error to xfconfd, not an empty map.
        if (reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound"))
            return QVariantMap();
        return Unexpected(failed(QStringLiteral("list"), base, reply));
    }

private:
    QDBusMessage call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(xfconfService, QStringLiteral("/org/xfce/Xfconf"),
                                                              QStringLiteral("org.xfce.Xfconf"), method);
        message.setArguments(arguments);
        return bus_.connection().call(message, QDBus::Block, callTimeoutMs);
    }

    static QString failed(const QString& what, const QString& property, const QDBusMessage& reply)
    {
        return QStringLiteral("Xfconf could not %1 %2 (%3)").arg(what, property, reply.errorMessage());
    }

    SessionBus bus_;
};

// More workspaces than anyone uses; a count beyond it is taken as this many.
constexpr int maxWorkspaces = 64;

// The workspaces whose backdrop xfdesktop shows on a monitor: the one chosen
// in single-workspace mode, else every workspace the window manager has.
// Backdrops xfdesktop keeps for workspaces beyond those are left alone: a
// stale key numbered in the millions must not make Kelvo write that many.
QList<int> workspaces(const QVariantMap& backdrop, int windowManagerCount)
{
    if (backdrop.value(QStringLiteral("/backdrop/single-workspace-mode")).toBool())
        return {backdrop.value(QStringLiteral("/backdrop/single-workspace-number")).toInt()};
    QList<int> all;
    for (int n = 0; n < std::clamp(windowManagerCount, 1, maxWorkspaces); ++n)
        all.append(n);
    return all;
}

// The monitors xfdesktop has kept a backdrop for, by the names in its paths.
QStringList knownMonitors(const QVariantMap& backdrop)
{
    static const QRegularExpression monitor(QStringLiteral("^/backdrop/screen0/monitor([^/]+)/"));
    QStringList names;
    for (const QString& key : backdrop.keys())
        if (const QRegularExpressionMatch match = monitor.match(key); match.hasMatch())
            names.append(match.captured(1));
    names.removeDuplicates();
    return names;
}

// xfdesktop's name for a monitor: GTK's, which is the RandR output's name,
// else the monitor's index.
QString monitorName(const Monitor& monitor, qsizetype index)
{
    return monitor.name.isEmpty() ? QString::number(index) : monitor.name;
}

QString monitorBase(const QString& name)
{
    return QStringLiteral("/backdrop/screen0/monitor%1/").arg(name);
}

// rgba1 as xfdesktop writes it: red, green, blue and alpha from 0 to 1.
QVariant rgba(QRgb colour)
{
    return QVariantList{qRed(colour) / 255.0, qGreen(colour) / 255.0, qBlue(colour) / 255.0, 1.0};
}

struct Change {
    QString property;
    QVariant value;  // int, string, or a list of doubles: the D-Bus types xfdesktop reads
};

// What shows `path` centred 1:1 on `colour`; the image comes last, so that
// xfdesktop draws it on the new colour.
QList<Change> backdropChanges(const QString& workspaceBase, const QString& path, QRgb colour)
{
    return {{workspaceBase + QStringLiteral("color-style"), 0},
            {workspaceBase + QStringLiteral("rgba1"), rgba(colour)},
            {workspaceBase + QStringLiteral("image-style"), 1},
            {workspaceBase + QStringLiteral("last-image"), path}};
}

// Sets properties one by one, remembering what each held before (as one
// read of the monitors' properties gave them), so that a failure part-way
// can put every one of them back.
class Transaction {
public:
    Transaction(Xfconf& xfconf, const QVariantMap& before) : xfconf_(xfconf)
    {
        // Xfconf's names are case-insensitive.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            before_.insert(it.key().toLower(), it.value());
    }

    // A property that holds the value already is left alone: every change
    // makes xfdesktop draw again.
    [[nodiscard]] Result<> apply(const Change& change)
    {
        const auto old = before_.constFind(change.property.toLower());
        if (old != before_.cend() && *old == change.value)
            return {};
        // A set that is refused has changed nothing.
        if (Result<> set = xfconf_.set(change.property, change.value); !set)
            return set;
        saved_.append({change.property, old == before_.cend() ? Stored{} : Stored{true, *old}});
        return {};
    }

    // Every property reads back as it was set, in one read of them all.
    [[nodiscard]] Result<> verify(const QList<Change>& changes)
    {
        const Result<QVariantMap> now = xfconf_.properties(QStringLiteral("/backdrop"));
        if (!now)
            return Unexpected(now.error());
        QVariantMap held;
        for (auto it = now->cbegin(); it != now->cend(); ++it)
            held.insert(it.key().toLower(), it.value());
        for (const Change& change : changes) {
            const auto value = held.constFind(change.property.toLower());
            if (value == held.cend() || *value != change.value)
                return Unexpected(QStringLiteral("Xfconf did not keep %1").arg(change.property));
        }
        return {};
    }

    // Whether every property changed holds its old value again.
    [[nodiscard]] bool rollBack()
    {
        bool all = true;
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->second.exists)
                all = xfconf_.set(it->first, it->second.value).has_value() && all;
            else
                all = xfconf_.remove(it->first) && all;
        }
        saved_.clear();
        return all;
    }

private:
    Xfconf& xfconf_;
    QVariantMap before_;
    QList<std::pair<QString, Stored>> saved_;
};

class XfceDesktop final : public PictureFileDesktop {
public:
    XfceDesktop() : PictureFileDesktop(QStringLiteral("xfce"), Layout::PerMonitor) {}

private:
    [[nodiscard]] Result<> set(const QList<PictureFile>& files, QRgb colour, const QList<Monitor>&) override
    {
        Xfconf xfconf;
        if (const QString why = xfconf.unreachable(); !why.isEmpty())
            return Unexpected(failure(why));
        const Result<QVariantMap> backdrop = xfconf.properties(QStringLiteral("/backdrop"));
        if (!backdrop)
            return Unexpected(failure(backdrop.error()));
        const Result<int> count = workspaceCount(xfconf);
        if (!count)
            return Unexpected(failure(count.error()));
        QList<Change> changes;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString name = monitorName(files[i].monitor, i);
            if (const QString why = unshown(name, knownMonitors(*backdrop)); !why.isEmpty())
                return Unexpected(failure(why));
            const QString base = monitorBase(name);
            for (int n : workspaces(*backdrop, *count))
                changes += backdropChanges(base + QStringLiteral("workspace%1/").arg(n), files[i].path, colour);
        }
        return apply(xfconf, *backdrop, changes);
    }

    // The window manager's own count, else the one xfwm4 keeps in Xfconf.
    [[nodiscard]] static Result<int> workspaceCount(Xfconf& xfconf)
    {
        if (const int shown = x11WorkspaceCount(); shown > 0)
            return shown;
        const Result<Stored> kept = xfconf.get(windowManagerChannel, QStringLiteral("/general/workspace_count"));
        if (!kept)
            return Unexpected(kept.error());
        return kept->value.toInt();
    }

    // Sets every change and reads it back; puts back what was changed when
    // one fails.
    [[nodiscard]] Result<> apply(Xfconf& xfconf, const QVariantMap& before, const QList<Change>& changes)
    {
        Transaction transaction(xfconf, before);
        handingOver();
        for (const Change& change : changes) {
            if (const Result<> applied = transaction.apply(change); !applied)
                return undone(transaction, applied.error());
        }
        aboutToReadBack();
        if (const Result<> kept = transaction.verify(changes); !kept)
            return undone(transaction, kept.error());
        return {};
    }

    [[nodiscard]] Result<> undone(Transaction& transaction, const QString& error)
    {
        if (transaction.rollBack())
            putBack();
        return Unexpected(failure(error));
    }

    // Why xfdesktop would not show a backdrop set for monitor `name`: once
    // it has run it keeps one for every monitor it shows (under the name GTK
    // gives the monitor, which X's own name for it may not be). Before it
    // has ever run, nothing is known, and the backdrop is set as named.
    static QString unshown(const QString& name, const QStringList& known)
    {
        if (known.isEmpty() || known.contains(name, Qt::CaseInsensitive))
            return {};
        return QStringLiteral("xfdesktop shows no monitor named \"%1\" (it knows %2)")
            .arg(name, known.join(QStringLiteral(", ")));
    }
};

}  // namespace

DesktopKind xfceDesktopKind()
{
    return {QStringLiteral("xfce"),
            {QStringLiteral("XFCE")},
            {"xfdesktop"},
            [] { return sessionServiceUnreachable(QStringLiteral("xfce"), xfconfService); },
            [] { return std::make_unique<XfceDesktop>(); }};
}
