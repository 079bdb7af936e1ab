// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which desktop shows the wallpaper: the one KELVO_DESKTOP names, else the
// session's desktop (XDG_CURRENT_DESKTOP) when its own service confirms it,
// else on X11 the desktop whose window covers the screen, else the X11 root.
// A desktop that is there but cannot be reached, or a Wayland session whose
// compositor Kelvo cannot drive, is a failure with its reason: a wallpaper
// nobody sees is never a success.

#include "platform/desktop/desktopbackend.h"
#include "platform/desktop/desktopkinds.h"

#include <QString>

#include <memory>

struct DesktopChoice {
    QString backend;        // a DesktopKind name
    bool alsoRoot = false;  // an X11 session: the root pixmap is set too
};

// The desktop chosen now, or why none can be used.
[[nodiscard]] Result<DesktopChoice> chooseDesktop();

// The backend chosen now; one that fails with the reason when none can be used.
[[nodiscard]] std::unique_ptr<DesktopBackend> chooseDesktopBackend();

// At a login the session starts its desktop beside kelvo-desktop: waits up
// to `timeoutMs` for the desktop XDG_CURRENT_DESKTOP names to answer. True
// once it does, and at once where KELVO_DESKTOP names the desktop or the
// session names none Kelvo knows.
bool waitForSessionDesktop(int timeoutMs);

// Every desktop Kelvo knows, in the order the choice tries them.
[[nodiscard]] const QList<DesktopKind>& desktopKinds();
