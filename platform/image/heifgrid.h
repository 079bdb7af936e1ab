// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grid of tiles a HEIF file's primary image is made of, as the file's
// boxes declare it: libheif tells a grid's size only by allocating it.

#include "platform/expected.h"
#include "platform/image/codedsize.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

struct HeifGrid {
    int rows = 0;
    int columns = 0;
    qint64 width = 0;
    qint64 height = 0;
};

// The primary image's grid in the file `bytes`; none when that image is no
// grid (or the boxes that would say so cannot be followed). A grid whose
// own data does not lie within its box is refused: libheif 1.15 reads it
// from past the box's end.
[[nodiscard]] Result<std::optional<HeifGrid>> primaryGrid(QByteArrayView bytes);

// An image a decode decodes, as its 'ispe' declares it (0 x 0 without
// one) and as its stream codes it.
struct HeifCodedImage {
    qint64 declaredWidth = 0;
    qint64 declaredHeight = 0;
    CodedSize coded;
};

// Every coded image a decode of the primary image decodes: the image
// itself, or the tiles of its grid (or the images it is derived from), and
// its alpha; none when the file has no primary image. Refused, with the
// reason, where the coded size of one cannot be read, one is coded larger
// than it declares, a grid's tiles do not fit it, or the canvas of a grid or
// an overlay is not the size its image declares.
[[nodiscard]] Result<std::vector<HeifCodedImage>> primaryCodedImages(QByteArrayView bytes);
