// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colours every window and control is drawn in: a Qt palette made from
// the desktop's colour scheme (WIN.INI [colors], the standard scheme where a
// key is absent), in place of the platform's own, so that a desktop theme (a
// dark one) never shows through beside the scheme's colours.

#include "platform/syscolors.h"

#include <QPalette>

// The scheme as a palette: windows, boxes and fields in the scheme's window
// colour, buttons in its button face and shadows, selections in its
// highlight, disabled texts in its grey text.
[[nodiscard]] QPalette systemPalette();

// The colour windows draw display element `element` in (a bevel's shadow,
// a control's system colour): the scheme as useSystemColours read it, the
// standard scheme's before; nothing is read from WIN.INI.
[[nodiscard]] COLORREF windowColor(int element);

// Reads the scheme from WIN.INI and gives every window of the program its
// palette and keeps it there
// when the platform or a theme sets another. The palette is also the
// application's "systemPalette" property, where the 3D look finds it.
void useSystemColours();
