#pragma once
// Wallpaper-sized bitmap files for the benchmarks, written a row at a time so
// that not even the largest picture is ever held in memory.

#include <QString>

namespace bench {

// A smooth 24-bit picture with some texture.
[[nodiscard]] bool write24(const QString& path, int width, int height);

// An RLE8 picture: flat bands of colour, as drawn artwork has, with patches of
// dithering.
[[nodiscard]] bool writeRle8(const QString& path, int width, int height);

}  // namespace bench
