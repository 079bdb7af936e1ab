// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktops Kelvo can set, each a kind that says how the session names it,
// whether its service answers, and how to make its backend.

#include "platform/desktop/desktopbackend.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One desktop Kelvo can set, as the chooser knows it. Each backend's file
// gives its own; the chooser keeps one table of them.
struct DesktopKind {
    QString name;                  // as KELVO_DESKTOP names it: "xfce"
    QStringList sessionNames;      // its entries in XDG_CURRENT_DESKTOP
    QByteArrayList windowClasses;  // the WM_CLASS of the window it draws the desktop in
    // Empty when the desktop's own service answers, else why it does not.
    std::function<QString()> unreachable;
    std::function<std::unique_ptr<DesktopBackend>()> make;
    // Whether the desktop, once it answers, already draws what it is given
    // (pcmanfm-qt is on the bus before its window is up); unset: it does.
    std::function<bool()> drawing = {};
};

// Each kind's declaration, beside its backend.
[[nodiscard]] DesktopKind x11RootDesktopKind();
[[nodiscard]] DesktopKind gnomeDesktopKind();
[[nodiscard]] DesktopKind cinnamonDesktopKind();
[[nodiscard]] DesktopKind mateDesktopKind();
[[nodiscard]] DesktopKind kdeDesktopKind();
[[nodiscard]] DesktopKind xfceDesktopKind();
[[nodiscard]] DesktopKind lxqtDesktopKind();
[[nodiscard]] DesktopKind lxdeDesktopKind();
[[nodiscard]] DesktopKind swayDesktopKind();
[[nodiscard]] DesktopKind wlrootsDesktopKind();
