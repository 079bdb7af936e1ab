// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the X display tells about the desktop: its monitors, and the windows
// that desktops draw their background in (type _NET_WM_WINDOW_TYPE_DESKTOP),
// each read on a short private connection.

#include <QByteArrayList>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

struct Monitor {
    QString name;    // RandR's output name ("HDMI-1"); empty where X gives none
    QRect geometry;  // in root window pixels
    bool primary = false;
    // Device pixels per pixel of the desktop's own layout, for a desktop that
    // lays out in logical pixels and takes a picture marked with its scale.
    int pixelRatio = 1;
};

// RandR's monitors, else Xinerama's screens, else the root window as one
// monitor; the primary first. Empty without a display.
[[nodiscard]] QList<Monitor> x11Monitors();

struct X11DesktopWindow {
    unsigned long id = 0;
    QByteArrayList windowClass;  // WM_CLASS: instance, class
    QRect geometry;              // in root window pixels
    qint64 pid = 0;              // _NET_WM_PID; 0 when not set
};

// The mapped desktop windows that cover at least one monitor: the whole of
// it, its work area (the part panels leave), or seven eighths of it.
[[nodiscard]] QList<X11DesktopWindow> x11DesktopWindows();

// WM_CLASS of the first of x11DesktopWindows(), if any.
[[nodiscard]] std::optional<QByteArrayList> x11DesktopWindowClass();

// The workspaces the window manager keeps (_NET_NUMBER_OF_DESKTOPS on the
// root); 0 when no window manager says.
[[nodiscard]] int x11WorkspaceCount();

[[nodiscard]] bool x11DisplayReachable();
// Why no X display can be used, in one line.
[[nodiscard]] QString x11NoDisplayReason();
