// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture, whatever its format: its size, the bit depth its header gives, a
// part of it scaled, a rectangle of it, and why it cannot when it cannot
// (openimage.h opens a file as one). Pictures come out as premultiplied ARGB32
// in sRGB and in display orientation; their pixels may be transparent (the
// pixels RLE data skips, a PNG's alpha), to be composed over what lies
// beneath.

#include "platform/expected.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class ImageSource {
public:
    virtual ~ImageSource() = default;

    [[nodiscard]] virtual QSize size() const = 0;
    // Bits per pixel as the file stores its samples (a bitmap's header field).
    [[nodiscard]] virtual int bitDepth() const = 0;
    // False only when every pixel is sure to be opaque.
    [[nodiscard]] virtual bool mayBeTransparent() const = 0;
    // Why the last decode failed; empty otherwise.
    [[nodiscard]] virtual QString errorString() const = 0;

    // The part `part` of the picture scaled to `scaled` (area-averaged when
    // shrinking), clipped to the scaled picture; null on failure or when the
    // part misses it.
    [[nodiscard]] virtual QImage readScaledPart(QSize scaled, QRect part) = 0;
    // The part `rect` of the picture at full size, clipped to the picture,
    // into `image`: kept, and written into, when it already has the clipped
    // rectangle's size and imageFormat, else replaced. False on failure.
    [[nodiscard]] virtual bool readRectInto(QRect rect, QImage& image) = 0;
    // The rectangles about to be read lie within `region`: a format that
    // decodes only whole decodes that region once for all of them.
    virtual void willRead(QRect region) { Q_UNUSED(region); }

    static constexpr QImage::Format imageFormat = QImage::Format_ARGB32_Premultiplied;
};

// The source, or why the file is no picture Kelvo reads.
using OpenedImage = Result<std::unique_ptr<ImageSource>>;
