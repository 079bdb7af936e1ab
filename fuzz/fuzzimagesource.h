// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the image readers' fuzz targets share: reading a source the ways the
// program does, and the work bound every decode is held to.

#include "platform/image/imageformats.h"

#include <QByteArray>
#include <QSize>

// No decode costs more than a few units for each pixel it outputs and for
// each pixel of the rows down to its part's last, which a format read in
// rows must decode to reach the part, and kWorkPerFileByte for each byte of
// the file. The format library's work (rows decoded or skipped at their
// width, strips and tiles decoded whole, a progressive JPEG's scans) counts
// with Kelvo's own. A byte of deflate data makes at most 1032 bytes of
// rows, 8 one-bit pixels each; the rows a part needs are not bounded by the
// file, since lossless WebP codes a pixel in no bits at all.
constexpr quint64 kWorkPerFileByte = 8 * 1032;

// Aborts when `work` is over the bound for `output`, `passed` pixels of
// rows and `fileBytes`.
void checkImageWork(const char* decode, quint64 work, QSize output, quint64 passed, qint64 fileBytes);

// The pixels of a `picture`'s rows down to `lastRow`.
[[nodiscard]] quint64 rowsDownTo(QSize picture, int lastRow);

// Reads the file `name` holding `bytes` through `kind` as the program does:
// two bands down a rectangle near the corner the input picks, then a part
// of the picture scaled far up or down, each checked for its format and its
// work. `check`, when given, looks at every image read too.
void fuzzImageSource(const ImageFormatKind& kind, const QString& name, const QByteArray& bytes,
                     void (*check)(const char* read, const QImage& image) = nullptr);
