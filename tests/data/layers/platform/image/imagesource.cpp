#include "platform/desktop/desktopwallpaper.h"
