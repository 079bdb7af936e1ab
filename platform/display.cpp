#include "display.h"

#include <X11/Xlib.h>

bool isDisplayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

QString displayName()
{
    return QString::fromLocal8Bit(XDisplayName(nullptr));
}
