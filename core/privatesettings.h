// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's own preferences in "Dorun.ini", section "Kelvo", as plain values:
// read once at start-up, written once at shutdown. What the window shows of
// them is the main window's business.

#include <QString>

extern const QString PrivateIniFile;     // "Dorun.ini", in the Windows directory
extern const QString PrivateIniSection;  // "Kelvo"

// The open dialog's start directory; at most 80 characters when loaded.
extern QString DefDir;
// The 3D dialogs option as loaded; only 1 turns the library on.
extern qint16 USE3D;

struct PrivateSettings {
    // DefDir: where the open dialog starts; the Windows directory until a
    // picture is chosen elsewhere.
    QString defDir;
    // USE3D: whether the dialogs get the 3D look. Only 1 means yes, so any
    // other value is written back as 0.
    qint16 use3d = 0;
    // WININI: whether applied origins stay in WIN.INI. Written for the
    // record only; every run starts with it on.
    bool reflectInWinIni = true;
    // LOADFILE: 1 means a file dropped on the icon is not loaded into the
    // preview (the key's name says what the option saves the user from).
    bool dontLoadOnIcon = true;
    // DROPCENTER: a picture dropped on the icon becomes the wallpaper centred.
    bool centreOnIcon = true;
};

// DefDir, USE3D, LOADFILE and DROPCENTER, read in that order, each with its
// default where the file lacks it (DefDir's is `windowsDir`).
[[nodiscard]] PrivateSettings readPrivateSettings(const QString& windowsDir);
// DefDir, USE3D, WININI, LOADFILE and DROPCENTER, written in that order, the
// flags as "1" or "0". A failed write is not reported: nothing depends on it
// until the next run.
void writePrivateSettings(const PrivateSettings& settings);
