// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Wayland compositor's outputs as it tells its clients: wl_output gives
// each one's mode and scale, xdg-output its name and its place in the
// compositor's layout. The desktops that draw on Wayland compose for them.

#include "platform/desktop/x11desktopwindow.h"
#include "platform/expected.h"

#include <QByteArrayList>
#include <QList>
#include <QRect>

struct WaylandOutput {
    QRect logical;     // in the compositor's layout
    Monitor physical;  // device pixels: the mode's size, at the layout position times the scale
    // Device pixels per pixel of the layout.
    [[nodiscard]] double scale() const;
};

struct WaylandOutputs {
    QList<WaylandOutput> outputs;  // those with a name and a size, the one at the origin first
    QByteArrayList globals;        // the interfaces the compositor offers
};

// The outputs of the compositor at $WAYLAND_DISPLAY; why not when it cannot
// be reached or does not answer in time.
[[nodiscard]] Result<WaylandOutputs> readWaylandOutputs();
