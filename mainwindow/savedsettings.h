// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two settings files as the main window shows them: the private
// settings as the marks of its menus, the wallpaper keys of WIN.INI as its
// picture and origin.

#include "core/desktopkeys.h"

struct MainWindowState;

// DefDir and USE3D from Dorun.ini, and the icon options' marks.
void LoadPrivateSettings(MainWindowState& w);
// DefDir, and the marks of the 3D option, of "Win.ini"に反映 and of the icon
// options, to Dorun.ini.
void SavePrivateSettings(const MainWindowState& w);

// WallPaperFile (kept when WIN.INI names no picture), OriginX and OriginY from
// WIN.INI; the origin is also kept as the saved origin.
void ReadDesktopKeys(MainWindowState& w);

// The centre sequence's own message for a failed write of the origin to the
// private file, shown before the sequence goes on.
void reportFailedCentredOriginWrite(DesktopKeyWrite failed);
