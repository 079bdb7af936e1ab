// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wallpaper-sized picture files for the benchmarks. Bitmaps are written a row
// at a time so that not even the largest picture is ever held in memory.

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace bench {

// How much detail a picture has: a smooth pattern alone, or with a grain of
// up to 16 levels in each channel and pixel, as a photograph has. A JPEG of
// the grain is about the size a camera's is (2.5 bits a pixel at quality 90,
// against 0.5 for the pattern alone), and decoding it costs as much.
enum class Texture { Smooth, Grain };

// A smooth 24-bit picture with some texture.
[[nodiscard]] bool write24(const QString& path, int width, int height, Texture texture = Texture::Smooth);
// The colour (0xRRGGBB) that write24 gives the pixel `p` (top-down) of a picture of `size`.
[[nodiscard]] quint32 write24Pixel(QSize size, QPoint p, Texture texture = Texture::Smooth);
// Whether two colours agree within `tolerance` in each channel: by default,
// what a 16-bit display rounds away.
[[nodiscard]] bool nearColour(quint32 a, quint32 b, int tolerance = 2);

// An RLE8 picture: flat bands of colour, as drawn artwork has, with patches of
// dithering.
[[nodiscard]] bool writeRle8(const QString& path, int width, int height);

// The write24 picture, the same pixels, in a format Qt's image plugins write
// ("jpeg", "png") at `quality` (0 to 100; -1: the plugin's default). Its
// texture keeps a JPEG from compressing to nearly nothing. The picture is held
// whole while it is encoded, in a child process of its own, so that the
// caller's memory stays as it was.
[[nodiscard]] bool writePicture(const QString& path, int width, int height, const char* format, int quality,
                                Texture texture);
// The colour (0xRRGGBB) of the pixel `p` of the picture file at `path` as Qt's
// image plugin decodes it: what a lossy file really holds.
[[nodiscard]] std::optional<quint32> decodedPixel(const QString& path, QPoint p);

}  // namespace bench
