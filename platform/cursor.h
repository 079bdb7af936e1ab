// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cursors made from two one-bit planes, and the pixels of pictures as the
// desktop kept them: image bytes of a display with 8 bits per pixel, and the
// AND mask kept with an icon.

#include "module.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCursor>
#include <QImage>

#include <memory>

// A cursor shared by the windows it is set on; null is no cursor of its own
// (the window's default shows).
using HCURSOR = std::shared_ptr<const QCursor>;

// Bytes a row of a one-bit plane `width` pixels wide: whole 16-bit words, as
// the desktop's monochrome bitmaps have them.
[[nodiscard]] constexpr int planeRowBytes(int width)
{
    return (width + 15) / 16 * 2;
}

// Colour index of pure red (255, 0, 0) in the display's default palette.
constexpr quint8 PaletteIndexRed = 0xF9;

// Up to `count` bytes of `bitmap` as a display with 8 bits per pixel holds it:
// one byte a pixel, the index of the nearest colour of the default palette
// (alpha is not looked at), rows padded to an even number of bytes.
[[nodiscard]] QByteArray GetBitmapBits(const QImage& bitmap, qsizetype count);

// The AND mask kept with the icon `icon`: 1 where the icon is transparent
// (alpha below one half), the leftmost pixel in the most significant bit,
// rows of planeRowBytes(width).
[[nodiscard]] QByteArray GetIconAndMask(const QImage& icon);

// A cursor `width` x `height` from its AND and XOR planes (rows of
// planeRowBytes(width), top row first). AND 0 XOR 0 is black, 0 1 white,
// 1 0 transparent. X cursors cannot invert the screen, so AND 1 XOR 1 shows
// as a black and white checker: black where x + y is even. The hot spot is
// kept inside the cursor. Null when the planes are short of the size.
[[nodiscard]] HCURSOR CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height,
                                   QByteArrayView andPlane, QByteArrayView xorPlane);
