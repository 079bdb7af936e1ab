// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture formats Kelvo reads, each a kind that recognises its files by
// content and opens them as an image source.

#include "platform/image/imagesource.h"

#include <QByteArrayView>

struct ImageFormatKind {
    // Whether the file is of this kind; `head` holds its first bytes.
    bool (*claims)(const QString& path, QByteArrayView head);
    // Opens a file this kind claims.
    OpenedImage (*open)(const QString& path);
    // Whether readPictureHeader reports this kind's own header.
    bool hasOwnHeader;
    // The extensions its files usually have and their media types, space
    // separated ("JPG JPEG", "image/jpeg"), for the open dialog's filter and
    // the desktop entry; a file is still told by its content.
    const char* extensions = "";
    const char* mediaTypes = "";
};

// Each kind's declaration, beside its implementation.
[[nodiscard]] ImageFormatKind bitmapImageKind();
[[nodiscard]] ImageFormatKind pngImageKind();
[[nodiscard]] ImageFormatKind jpegImageKind();
[[nodiscard]] ImageFormatKind tiffImageKind();
[[nodiscard]] ImageFormatKind webpImageKind();
[[nodiscard]] ImageFormatKind svgImageKind();
[[nodiscard]] ImageFormatKind heifImageKind();
[[nodiscard]] ImageFormatKind jxlImageKind();
[[nodiscard]] ImageFormatKind qtImageKind();
