// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the image readers' fuzz targets do with a source they could open:
// decode it the ways the program does, at sizes taken from the input.

#include "platform/image/imagesource.h"

#include <QByteArray>

#include <functional>

// Sees an image a decode gave (never null) and the size it should have.
using ImageCheck = std::function<void(const QImage& image, QSize expected, const char* decode)>;

// A rectangle near a corner and a part of the picture scaled, as bands near
// the edge and the preview are read; each image that comes out goes to
// `check` after its size and format are checked.
void readAsTheProgramDoes(ImageSource& source, const QByteArray& bytes, const ImageCheck& check);
