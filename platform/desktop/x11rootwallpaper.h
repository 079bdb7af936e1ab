// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X11 root window as the desktop, set the way other wallpaper setters set
// it: a pixmap that outlives the program, named by _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, made on a private connection that lasts one call, so the
// next setter can release it by killing that (long closed) client. Kelvo
// releases so only the pixmap it recorded as its own; another program's is
// no longer named, never killed.

#include "platform/desktop/desktopbackend.h"

#include "platform/x11/x11display.h"

class X11RootDesktop final : public DesktopBackend {
public:
    X11RootDesktop();
    ~X11RootDesktop() override;
    X11RootDesktop(const X11RootDesktop&) = delete;
    X11RootDesktop& operator=(const X11RootDesktop&) = delete;

    // The root window's size as X reports it; empty without a display.
    [[nodiscard]] Result<QSize> screen() override;
    // Builds the whole pixmap first; only then does the root change. The
    // connection ends with the call.
    [[nodiscard]] Result<> show(DesktopPicture& picture) override;

private:
    X11Display display_;  // opened by screen() for show()
};
