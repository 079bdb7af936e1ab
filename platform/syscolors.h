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
// The scheme's other display elements, which the windows' colours come from.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

// The colour of display element `index`; 0 (black) for an index Kelvo's
// desktop does not know.
COLORREF GetSysColor(int index);

// The colour of any element of the scheme (COLOR_SCROLLBAR to
// COLOR_BTNHIGHLIGHT), read as GetSysColor reads its own: the colours every
// window and control is drawn in. 0 for an index outside the scheme.
COLORREF schemeColor(int index);
// The standard scheme's colour of `index`, WIN.INI unread; 0 outside it.
COLORREF standardSchemeColor(int index);
