// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bitmaps and WIN.INI contents for the wallpaper suites. Every pixel of the
// bitmaps tells where in the bitmap it is, so a sampled pixel shows which
// part of the bitmap landed there.

#include <QByteArray>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

constexpr QRgb wallpaperDesktopColour = 0xFF008080;  // what wallpaperWinIni sets

[[nodiscard]] QRgb wallpaperPixel(int x, int y);
// A 24-bit bitmap file of `size` made of wallpaperPixel.
[[nodiscard]] QByteArray wallpaperBitmap(QSize size);
// The same pixels as a PNG file.
[[nodiscard]] QByteArray wallpaperPng(QSize size);
// WIN.INI with the origin, TileWallpaper and a desktop colour of 0 128 128.
[[nodiscard]] QByteArray wallpaperWinIni(QPoint origin, int tile);
// The same, untiled, naming `bitmap` as the wallpaper, as kelvo-desktop reads it.
[[nodiscard]] QByteArray wallpaperWinIniNaming(const QString& bitmap, QPoint origin);
