// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the bytes of a picture file tell before any decode, for formats whose
// plugins cannot say: whether the file holds the whole picture (libjpeg and
// Qt's GIF reader show a file cut short as far as it goes, grey or empty
// where it ends, and call that no error), and the depth of the stored
// samples where the plugin reports no format before decoding. Both read the
// picture's open file from its start.

#include <QByteArray>
#include <QIODevice>

#include <optional>

// True for the formats whose plugins fail on a cut file by themselves.
[[nodiscard]] bool holdsWholePicture(QIODevice& file, const QByteArray& format);

// The stored depth from the file's header (GIF: palette indices, 8; WebP:
// 32 with alpha, else 24); nothing for other formats.
[[nodiscard]] std::optional<int> headerDepth(QIODevice& file, const QByteArray& format);

// Whether a PNG gives a transparent colour (a tRNS chunk before its data);
// Qt reports a palette picture as one whether or not it does.
[[nodiscard]] bool pngHasTransparentColour(QIODevice& file);

// Whether a GIF's first frame may show a clear pixel: it gives a transparent
// colour, or leaves part of the picture uncovered.
[[nodiscard]] bool gifMayBeTransparent(QIODevice& file);
