// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rectangle of a decoded region into the caller's image, as readRectInto
// hands it over.

#include "platform/image/imagesource.h"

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
