// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window manager does with a top-level window on X: the frame it
// puts around it, where that frame sits on the screen, and whether the window
// shows in taskbars and pagers. Without a window manager (or off X) there is
// no frame and nothing to ask.

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

// The frame the window manager puts around `window`, in the window's logical
// pixels. Before the window is first shown the manager is asked for it
// (_NET_REQUEST_FRAME_EXTENTS) and given a moment to answer; no frame when
// there is no manager or it does not say.
[[nodiscard]] QMargins windowFrameExtents(QWidget* window);

// The window's frame on the screen as the X server has it now, in logical
// pixels; nullopt when the window is not on screen or not on X. Qt's own idea
// lags behind a reparenting manager's placement.
[[nodiscard]] std::optional<QRect> windowFrameOnScreen(QWidget* window);

// Keeps `window` out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER). Call it before each show: a manager drops the
// state when the window is withdrawn; on a window on screen it does nothing.
void keepOutOfTaskbar(QWidget* window);
