// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reader for the desktop's device-independent bitmaps: .BMP, .RLE and .DIB
// files, with or without the 14-byte file header. Every size, offset and run
// is checked against the file before anything is allocated or written, and
// the picture is decoded straight to the size or the part that the caller
// needs, so a huge wallpaper never costs a full-size copy.
// Images come out as QImage::Format_ARGB32_Premultiplied, opaque except the
// pixels that RLE data skips, which are transparent.

#include "platform/dib/dibformat.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class DibReader {
public:
    // Opens and checks the file's headers; the pixels are read on demand.
    explicit DibReader(const QString& path);
    ~DibReader();
    DibReader(const DibReader&) = delete;
    DibReader& operator=(const DibReader&) = delete;

    [[nodiscard]] bool isValid() const;
    // Why the file cannot be read, or why the last decode failed; empty otherwise.
    [[nodiscard]] QString errorString() const;
    [[nodiscard]] const DibHeader& header() const;
    [[nodiscard]] QSize size() const;

    // The whole picture at full size. Pixels that RLE data skips are transparent.
    // A null image on failure (errorString() tells why).
    [[nodiscard]] QImage read();
    // The whole picture area-averaged to `target` (enlarging repeats pixels).
    [[nodiscard]] QImage readScaled(QSize target);
    // The part `part` of the picture as readScaled(`scaled`) would give it,
    // decoding only the source pixels that part needs; `part` is clipped to
    // the scaled picture, and a part that misses it gives a null image.
    [[nodiscard]] QImage readScaledPart(QSize scaled, QRect part);
    // The part `rect` of the picture (top-left origin, picture pixels), clipped
    // to the picture; a rectangle that misses the picture gives a null image.
    [[nodiscard]] QImage readRect(QRect rect);
    // readRect into `image`, which is kept when it already has the clipped
    // rectangle's size and imageFormat (so a view of the caller's memory stays
    // one, and a band loop allocates nothing), else replaced. False on failure
    // (errorString() tells why); `image` then holds no useful picture.
    [[nodiscard]] bool readRectInto(QRect rect, QImage& image);

    // The format every image above comes in.
    static constexpr QImage::Format imageFormat = QImage::Format_ARGB32_Premultiplied;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
