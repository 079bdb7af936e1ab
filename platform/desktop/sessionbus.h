// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session bus as desktops' services are found on it.

#include <QDBusConnection>
#include <QDBusError>
#include <QString>

// A connection of its own to the session bus that DBUS_SESSION_BUS_ADDRESS
// names now, for the length of one use: Qt's shared connection keeps the bus
// it met first, and never notices that the bus has gone.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    [[nodiscard]] QDBusConnection& connection() { return bus_; }
    [[nodiscard]] bool isConnected() const { return bus_.isConnected(); }
    // Why there is no connection.
    [[nodiscard]] QString error() const { return bus_.lastError().message(); }

private:
    QString name_;
    QDBusConnection bus_;
};

// Whether `service` has an owner on the session bus now, or the bus can start one.
[[nodiscard]] bool sessionServiceAvailable(const QString& service, bool activatable = true);

// Why `service` cannot be reached ("<desktop>: ..."); empty when it can.
[[nodiscard]] QString sessionServiceUnreachable(const QString& desktop, const QString& service,
                                                bool activatable = true);
