// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/workarea.h"

#include "windowing/x11windowframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QScreen* screenOfOwner(const QWidget* window)
{
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QMargins panelMargins(const QScreen* screen)
{
    if (!screen)
        return {};
    const QRect whole = screen->geometry();
    const QRect free = screen->availableGeometry();
    return {free.left() - whole.left(), free.top() - whole.top(), whole.right() - free.right(),
            whole.bottom() - free.bottom()};
}

QRect placedInside(const QRect& frame, const QRect& area)
{
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {QPoint(x, y), frame.size()};
}

void fitIntoWorkArea(QWidget* window)
{
    const QScreen* screen = screenOfOwner(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowFrameExtents(window);
    // A frame of an odd number of device pixels comes out a logical pixel short.
    const QSize room = area.size().shrunkBy(frame) - QSize(1, 1);
    window->resize(window->size().boundedTo(room));
    const QSize outer = window->size().grownBy(frame);
    const QRect centred(area.center() - QPoint(outer.width() / 2, outer.height() / 2), outer);
    // Placed before it is mapped, the client area lies where it is put
    // (static gravity): the frame's corner is off by the frame.
    window->move(placedInside(centred, area).topLeft() + QPoint(frame.left(), frame.top()));
}
