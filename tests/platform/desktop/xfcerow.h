// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// XFCE as the tests see it: xfconfd, xfwm4 and xfdesktop on the suite's own
// display and session bus, their settings read back with xfconf-query,
// XFCE's own tool.

#include "platform/expected.h"
#include "support/desktopsession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What xfconf-query prints for a property, trimmed; empty when it is unset.
[[nodiscard]] QString xfconfQuery(const QString& channel, const QString& property);
// Every property of the channel with its value, as xfconf-query lists them.
[[nodiscard]] QString xfconfListing(const QString& channel);
struct Monitor;

// Where xfdesktop keeps the backdrops of `monitor`: "/backdrop/screen0/monitorNAME/".
[[nodiscard]] QString xfceMonitorBase(const Monitor& monitor);
// The last-image of the first workspace of `monitor`.
[[nodiscard]] QString xfceLastImage(const Monitor& monitor);
// Empty when every workspace of `monitor` shows `path` centred 1:1 on the
// desktop colour, and `path` is a PNG of the monitor's size; else what
// differs.
[[nodiscard]] QString xfceBackdropMismatch(const Monitor& monitor, const QString& path);
// Every last-image xfdesktop's channel holds, on any monitor or workspace.
[[nodiscard]] QStringList xfconfLastImages();

// xfconfd (with `xfconfEnvironment` on top of the session's), xfwm4, then
// xfdesktop. xfconfd is started here rather than by the bus, so that the
// session ends it (and its last write) before its directories go.
[[nodiscard]] Result<> startXfce(DesktopSession& session, const SessionEnvironment& xfconfEnvironment = {});
// The process that owns Xfconf's name on the bus now; -1 for none.
[[nodiscard]] qint64 xfconfdPid();
// Sends `signal` to xfconfd once it is asleep, and waits until the bus has
// seen it go, so that the next call starts another; false when it could not.
[[nodiscard]] bool endXfconfd(int signal);
