// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Setting the desktop wallpaper the way the old desktop did: the desktop colour
// over the whole screen with the bitmap on it at the origin that WIN.INI holds
// at the moment of the call, centred on an axis whose origin is 0, tiled when
// WIN.INI asks for it (any non-zero TileWallpaper). The picture goes to a
// desktop backend: the one the session's desktop reads (chosen afresh for each
// call), a recording one in tests.

#include "platform/expected.h"

#include <QString>

class DesktopBackend;

constexpr unsigned SPI_SETDESKWALLPAPER = 20;
constexpr unsigned SPIF_UPDATEINIFILE = 1;  // also store the path as [Desktop] Wallpaper

// For SPI_SETDESKWALLPAPER: sets the wallpaper to the bitmap `path` ("(なし)"
// or "(None)": no wallpaper). Returns 1, or 0 when the bitmap cannot be loaded
// or the desktop cannot be set (no X display, say); then nothing is changed or
// written. With SPIF_UPDATEINIFILE the path is written once the desktop is
// set; a failed write leaves WIN.INI as it was and still returns 1. Any other
// action returns 0. GetLastErrorText (platform/lasterror.h) then says why.
int SystemParametersInfo(unsigned action, unsigned param, const QString& path, unsigned flags);

// SystemParametersInfo's SPI_SETDESKWALLPAPER with the reason of a failure.
[[nodiscard]] Result<> setDesktopWallpaper(const QString& path, unsigned flags);

// Whether `path` is one of the names that mean no wallpaper.
[[nodiscard]] bool namesNoWallpaper(const QString& path);

// Replaces the default backend while installed; nullptr restores it.
void setDesktopBackend(DesktopBackend* backend);
// The backend installed in its place, if any.
[[nodiscard]] DesktopBackend* installedDesktopBackend();
