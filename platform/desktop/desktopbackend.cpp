// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/desktopbackend.h"

#include <algorithm>

namespace {

// Cuts the bitmap's part of the desktop into bands of about this many bytes, drawing and
// delivering them in turn from one buffer.
constexpr qint64 kBandBytes = 512 * 1024;

}  // namespace

int DesktopPicture::bandRows() const
{
    // At least 1, as an empty area would make the division below one by zero.
    const qint64 rowBytes = std::max<qint64>(1, qint64(bitmapArea().width()) * 4);
    // An area 1920 pixels wide has rows of 7680 bytes, which gives 68 rows a band.
    return int(std::clamp<qint64>(kBandBytes / rowBytes, 1, std::max(1, size().height())));
}

bool drawBitmapBands(DesktopPicture& picture, QRect region, int rows,
                     const std::function<bool(const QImage&, QPoint)>& deliver)
{
    const QRect area = picture.bitmapArea() & QRect(QPoint(0, 0), picture.size()) & region;
    // Nothing to draw counts as success.
    if (area.isEmpty())
        return true;
    const int step = std::clamp(rows > 0 ? rows : picture.bandRows(), 1, area.height());
    QImage buffer(area.width(), step, QImage::Format_RGB32);
    if (buffer.isNull())
        return false;
    // With 150 rows and a step of 68, the bands have 68, 68 and 14 rows.
    for (int top = area.top(); top <= area.bottom(); top += step) {
        // A view of the buffer, so that drawing into it never copies it.
        QImage band(buffer.bits(), area.width(), std::min(step, area.bottom() + 1 - top), buffer.bytesPerLine(),
                    QImage::Format_RGB32);
        const QPoint at(area.left(), top);
        // The next band overwrites these pixels, so `deliver` must be done with them, or have
        // copied them, when it returns.
        if (!picture.drawBand(band, at) || !deliver(band, at))
            return false;
    }
    return true;
}
