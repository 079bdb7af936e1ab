// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/modalowner.h"

#include <QApplication>
#include <QWidget>

namespace {

// Takes Qt's active window, or failing that the last listed visible top-level window of type
// Window or Dialog, so the fallback passes over popups, tool windows and splash screens.
bool isOrdinaryWindow(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

}  // namespace

QWidget* modalOwner()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (isOrdinaryWindow(*it))
            return *it;
    }
    return nullptr;
}

void giveFocusBack(QWidget* owner)
{
    // Qt still counts a minimized window as visible, hence the separate test.
    if (!owner || !owner->isVisible() || owner->isMinimized())
        return;
    owner->raise();
    owner->activateWindow();
}
