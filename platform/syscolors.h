// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// System colours, as the desktop's colour scheme in WIN.INI [colors] gives
// them ("R G B"); the standard scheme fills in for an absent or unreadable key.
// Colours are 0x00BBGGRR values.

#include <QtGlobal>

using COLORREF = quint32;

constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_CAPTIONTEXT = 9;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

// The colour of display element `index`; 0 (black) for an index Kelvo's
// desktop does not know.
COLORREF GetSysColor(int index);
