// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic between origins in screen pixels and places in the preview,
// in twips. It needs no window.

#include <QtGlobal>

// Where an origin puts the bitmap's edge in the preview, twips.
[[nodiscard]] double previewPosition(int origin, float previewScale, double twipsPerPixel);

// The origin that a bitmap edge at `position` (twips) stands for: the whole
// part of position / scale / twips per pixel, dropping the fraction toward
// zero. A quotient within a hair of a whole number is that number, so that a
// bitmap placed from an origin gives back that very origin.
[[nodiscard]] int originFromPosition(double position, float previewScale, double twipsPerPixel);

// Where an item `itemLength` long starts when centred in a container
// `containerLength` long, both in twips: half of what is left over, kept to
// the fraction (a control keeps the twips it is given). An item larger than
// its container starts before the container's edge.
[[nodiscard]] double centredPosition(double containerLength, double itemLength);
