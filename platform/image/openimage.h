// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a picture file as an image source, by its content and whatever its
// name: the first kind of imageformats.h that claims the file opens it. Files
// that are bitmaps by content go to Kelvo's own bitmap reader, every other
// file to Qt's image plugins; a new format is one file and one line of the
// table in openimage.cpp.

#include "platform/image/imagesource.h"

#include <QStringList>

#include <optional>

// Opens the picture file at `path`, recognised by its content.
[[nodiscard]] OpenedImage openImageSource(const QString& path);

// The header of a picture that is not a bitmap, as its own format gives it.
struct PictureHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
};
// Nothing for bitmaps (their header fields are read where they lie) and for
// files that are no picture Kelvo reads.
[[nodiscard]] std::optional<PictureHeader> readPictureHeader(const QString& path);

// A picture file opened once for both: the source openImageSource gives and
// the header readPictureHeader gives.
struct OpenedPicture {
    OpenedImage image;
    std::optional<PictureHeader> header;
};
[[nodiscard]] OpenedPicture openPicture(const QString& path);

// What the format table reads, in its order: the file name extensions
// ("PNG") and the media types ("image/png") of every kind.
struct PictureFileTypes {
    QStringList extensions;
    QStringList mediaTypes;
};
[[nodiscard]] PictureFileTypes pictureFileTypes();
