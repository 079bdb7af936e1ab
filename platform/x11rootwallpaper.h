#pragma once
// The X11 root window as the desktop, set the way other wallpaper setters set
// it: a pixmap that outlives the program, named by _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, made on a private connection that lasts one call, so the
// next setter can release it by killing that (long closed) client.

#include "platform/desktopwallpaper.h"

class X11RootDesktop final : public DesktopBackend {
public:
    // The root window's size as X reports it; empty without a display.
    [[nodiscard]] QSize screenSize() override;
    // Builds the whole pixmap first; only then does the root change.
    [[nodiscard]] bool show(DesktopPicture& picture) override;
};
