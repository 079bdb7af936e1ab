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

// The range of an origin: what WIN.INI's fields and the command line take.
constexpr int MinOrigin = -32767;
constexpr int MaxOrigin = 32767;

// `origin` moved `step` pixels on one axis, kept in range. A step that would
// land on 0 (centred) goes one pixel over it, so that no step centres.
[[nodiscard]] int steppedOrigin(int origin, int step);

// The pixel origin that centres a bitmap `bitmapLength` long on a monitor
// from `monitorStart` to `monitorStart + monitorLength`, truncated toward zero
// as the desktop centres. Where that is 0, which would centre on the whole
// desktop, the nearest origin on the side of the exact centre is given and
// `movedOffZero` is set.
struct CentredOrigin {
    int origin = 0;
    bool movedOffZero = false;
};
[[nodiscard]] CentredOrigin originCentredOn(int monitorStart, int monitorLength, int bitmapLength);
