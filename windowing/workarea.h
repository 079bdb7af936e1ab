// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The work area: the part of a monitor that windows may cover, the panels
// (docks, taskbars) left out, as the window manager keeps it (_NET_WORKAREA,
// read by Qt). Without a manager a monitor is its own work area.

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

// How far the panels reach into `screen` from each edge, logical pixels;
// none for no screen.
[[nodiscard]] QMargins panelMargins(const QScreen* screen);

// `frame` moved into `area` as little as it takes, its size kept; a frame
// larger than the area keeps its top-left corner at the area's.
[[nodiscard]] QRect placedInside(const QRect& frame, const QRect& area);

// Gives `window`, frame included, a place inside the work area of the
// monitor its owner is on (the primary monitor's without one): no larger
// than the area, and centred in it. Call it before the window is shown.
void fitIntoWorkArea(QWidget* window);
