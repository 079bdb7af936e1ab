// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scaled part summed from rows as a reader decodes them (the bitmap
// reader's scaler), for the readers that go down a picture a row at a time.

#include "platform/dib/dibformat.h"
#include "platform/dib/dibpixels.h"
#include "platform/dib/dibscaler.h"
#include "platform/image/imagesource.h"

#include <functional>

// A row of a picture, premultiplied ARGB from the window's first column.
using RowSink = std::function<void(int y, const quint32* argb)>;
// Delivers the rows of `window` to the sink; false (its reason kept) on failure.
using RowDecode = std::function<bool(QRect window, const RowSink& sink)>;

// `part` clipped to a picture scaled to `scaled`; an empty rectangle with
// `error` set when the size is empty or the part misses the picture.
inline QRect clippedScaledPart(QSize scaled, QRect part, QString* error)
{
    if (scaled.isEmpty()) {
        *error = QStringLiteral("Cannot scale to an empty size");
        return {};
    }
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    if (clipped.isEmpty())
        *error = QStringLiteral("The part lies outside the scaled picture");
    return clipped;
}

// The part `part` of a `source`-sized picture scaled to `scaled`, or null
// with `error` set when it cannot be.
inline QImage scaledPart(QSize source, QSize scaled, QRect part, QString* error, const RowDecode& decode)
{
    const QRect clipped = clippedScaledPart(scaled, part, error);
    if (clipped.isEmpty())
        return {};
    QImage image(clipped.size(), ImageSource::imageFormat);
    if (image.isNull()) {
        *error = QStringLiteral("Not enough memory for a %1 x %2 picture").arg(clipped.width()).arg(clipped.height());
        return {};
    }
    image.fill(Qt::transparent);
    // The scaler reads delivered rows only as ARGB; its converter is unused.
    DibFormat argbFormat;
    argbFormat.header.bitCount = 24;
    const DibPixelConverter unused(argbFormat);
    DibScaler scaler(source, scaled, clipped, image, unused, true);
    const QRect window = scaler.sourceWindow();
    const bool read = decode(window, [&](int y, const quint32* argb) {
        DibRow row;
        row.argb = argb;
        row.to = window.width();
        scaler.row(y, row);
    });
    if (!read)
        return {};
    scaler.finish();
    return image;
}
