// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture's EXIF orientation: which stored rectangle shows where, and the
// stored pixels turned to show.

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QTransform>

using Transformations = QImageIOHandler::Transformations;

// The transformations of an EXIF or TIFF Orientation value, 1 to 8.
inline Transformations exifTransformations(int orientation)
{
    using H = QImageIOHandler;
    switch (orientation) {
    case 2:
        return H::TransformationMirror;
    case 3:
        return H::TransformationRotate180;
    case 4:
        return H::TransformationFlip;
    case 5:
        return H::TransformationFlipAndRotate90;
    case 6:
        return H::TransformationRotate90;
    case 7:
        return H::TransformationMirrorAndRotate90;
    case 8:
        return H::TransformationRotate270;
    default:
        return H::TransformationNone;
    }
}

// How a stored picture shows: mirrored and flipped as its metadata says,
// then turned a quarter clockwise.
class Orientation {
public:
    explicit Orientation(Transformations t) : t_(t) {}

    [[nodiscard]] bool turns() const { return t_ & QImageIOHandler::TransformationRotate90; }
    // A size in display orientation as stored, or the other way round.
    [[nodiscard]] QSize swapped(QSize size) const { return turns() ? size.transposed() : size; }

    // The rectangle of a stored picture of `stored` size that shows as `shown`.
    [[nodiscard]] QRect storedRect(QRect shown, QSize stored) const
    {
        QRect r =
            turns() ? QRect(shown.top(), stored.height() - 1 - shown.right(), shown.height(), shown.width()) : shown;
        if (t_ & QImageIOHandler::TransformationMirror)
            r.moveLeft(stored.width() - r.left() - r.width());
        if (t_ & QImageIOHandler::TransformationFlip)
            r.moveTop(stored.height() - r.top() - r.height());
        return r;
    }

    [[nodiscard]] QImage shown(QImage image) const
    {
        const bool mirror = t_ & QImageIOHandler::TransformationMirror;
        const bool flip = t_ & QImageIOHandler::TransformationFlip;
        if (mirror || flip)
            image = std::move(image).mirrored(mirror, flip);
        if (turns())
            image = image.transformed(QTransform().rotate(90));
        return image;
    }

private:
    Transformations t_;
};
