// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours as forms take them: 0x00BBGGRR, or a system colour by its index when
// the top bit is set (0x80000001 is the desktop).

#include "platform/syscolors.h"
#include "windowing/syspalette.h"

#include <QColor>

[[nodiscard]] inline QColor toQColor(COLORREF colour)
{
    if (colour & 0x80000000u)
        colour = windowColor(int(colour & 0xFFFF));
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}
