// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KDE Plasma as the tests see it: kwin_x11 and plasmashell on the suite's
// own display and session bus, asked what they show through plasmashell's
// scripting interface with qdbus, a process of its own.

#include "platform/expected.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>

class DesktopSession;

// Plasma's panel covers the bottom 50 rows of each screen.
constexpr int plasmaPanelRows = 50;

// Runs a script in plasmashell; what it printed, or a null string when
// qdbus failed.
[[nodiscard]] QString plasmaScript(const QString& script);

// Each desktop on a screen: its screen's rectangle and the image plugin's settings.
struct ShownWallpaper {
    QRect screen;
    QString plugin;
    QString image;
    QString fillMode;
    QString colour;
};

[[nodiscard]] QList<ShownWallpaper> shownWallpapers();
// Empty when every desktop holds Kelvo's picture 1:1: the image plugin, its
// Pad mode, the desktop colour and a picture of its screen's size; else what
// it holds instead.
[[nodiscard]] QString plasmaSettingMismatch();
// The files the desktops show, each once, sorted.
[[nodiscard]] QStringList shownPictures();
// What a reader of the screen sees of Plasma's desktops: its monitors less
// the panels.
[[nodiscard]] QRegion plasmaVisible();

// kwin_x11, then plasmashell, in `session`; plasmashell's pid.
[[nodiscard]] Result<qint64> startPlasma(DesktopSession& session);
// plasmashell, with the session's own data directory, whatever Kelvo's is;
// ready once it shows its desktop window.
[[nodiscard]] Result<qint64> startPlasmashell(DesktopSession& session);
// Plasma on Wayland in `session`: kwin_wayland on one virtual output of
// 1280x800 logical pixels at `scale`, with XWayland, then plasmashell on it.
struct PlasmaWayland {
    QString socket;  // WAYLAND_DISPLAY, in the session's runtime directory
    qint64 kwin = -1;
    qint64 plasmashell = -1;
};
[[nodiscard]] Result<PlasmaWayland> startPlasmaWayland(DesktopSession& session, const QString& scale);
// The whole of kwin_wayland's output in device pixels, taken by spectacle;
// null when it cannot be taken.
[[nodiscard]] QImage plasmaWaylandScreenshot(const DesktopSession& session, const PlasmaWayland& plasma);
// Waits until plasmashell's name has left the bus.
[[nodiscard]] bool waitUntilPlasmashellGone();
