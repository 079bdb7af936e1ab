// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rectangle of a decoded region into the caller's image, as readRectInto
// hands it over.

#include "platform/image/imagesource.h"
#include "platform/image/scaledpart.h"

#include <cstring>

// `from` (rectangle `rect` of it) into `into`, kept when it has the size and
// format already (a view of a caller's memory stays one).
inline void copyInto(const QImage& from, QRect rect, QImage& into)
{
    if (into.size() != rect.size() || into.format() != ImageSource::imageFormat) {
        into = from.copy(rect);
        return;
    }
    const qsizetype bytes = qsizetype(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(into.scanLine(y), from.constScanLine(rect.top() + y) + qsizetype(rect.left()) * 4, size_t(bytes));
}

// `image` made ready for a rectangle of `size`: kept when it has that size
// and format already, else replaced; false, with `error` set, when there is
// no memory for it.
inline bool readyForRect(QSize size, QImage& image, QString* error)
{
    if (image.size() != size || image.format() != ImageSource::imageFormat)
        image = QImage(size, ImageSource::imageFormat);
    if (image.isNull())
        *error = QStringLiteral("Not enough memory for a %1 x %2 picture").arg(size.width()).arg(size.height());
    return !image.isNull();
}

// A sink copying the rows of `rect` of a picture into `image`, made ready
// for it.
inline RowSink rowsInto(QRect rect, QImage& image)
{
    return [rect, &image](int y, const quint32* argb) {
        std::memcpy(image.scanLine(y - rect.top()), argb, size_t(rect.width()) * 4);
    };
}
