// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/sessionbus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QUuid>

namespace {

// Opens short-lived connections to the session bus and tells whether a service can be reached
// there. Each query makes its own SessionBus, asks the bus daemon through isAvailable and
// disconnects on return. The address is read from the environment for each connection, and Qt
// finds the bus itself when none is set.
QDBusConnection connectToSessionBus(const QString& name)
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

bool isAvailable(const QDBusConnection& bus, const QString& service, bool activatable)
{
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    if (const QDBusReply<bool> owned = daemon->isServiceRegistered(service); owned.isValid() && owned.value())
        return true;
    if (!activatable)
        return false;
    // Listing the startable names does not start the service; an error reply counts as
    // unavailable.
    const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
    return startable.isValid() && startable.value().contains(service);
}

}  // namespace

// connectToBus returns the existing connection for a name already in use, so a fresh UUID ensures
// a new one.
SessionBus::SessionBus()
    : name_(QStringLiteral("kelvo-%1").arg(QUuid::createUuid().toString(QUuid::Id128))),
      bus_(connectToSessionBus(name_))
{
}

SessionBus::~SessionBus()
{
    // Qt holds its own reference under this name, so destroying bus_ alone would leave the
    // connection open.
    QDBusConnection::disconnectFromBus(name_);
}

bool sessionServiceAvailable(const QString& service, bool activatable)
{
    SessionBus bus;
    return isAvailable(bus.connection(), service, activatable);
}

QString sessionServiceUnreachable(const QString& desktop, const QString& service, bool activatable)
{
    SessionBus bus;
    if (!bus.isConnected())
        return QStringLiteral("%1: no session bus (%2)").arg(desktop, bus.error());
    if (!isAvailable(bus.connection(), service, activatable))
        return QStringLiteral("%1: %2 is not on the session bus").arg(desktop, service);
    return {};
}
