#pragma once
// Whether the X display named by $DISPLAY can be reached, asked before any
// window is made so that a missing display is reported in one plain line.

#include <QString>

[[nodiscard]] bool isDisplayReachable();
[[nodiscard]] QString displayName();
