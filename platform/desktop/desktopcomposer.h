// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop as the old desktop drew it: its colour over the whole screen and
// the wallpaper bitmap on it, once or tiled. Each band decodes only the part
// of the bitmap that falls in it, so neither a huge bitmap nor a large screen
// is ever held whole.

#include "platform/desktop/desktopbackend.h"

#include <QPoint>
#include <QRgb>

#include <vector>

class ImageSource;

// The bitmap's top-left corner (of one tile, when tiled) for the origin WIN.INI
// gives: an axis whose value is 0 is centred, truncated toward zero.
[[nodiscard]] QPoint wallpaperOrigin(QSize screen, QSize bitmap, QPoint profileOrigin);

struct WallpaperSpan;

class WallpaperPicture final : public DesktopPicture {
public:
    // With `bitmap` null the desktop shows its colour alone. The source must
    // outlive the picture.
    WallpaperPicture(QSize screen, QRgb colour, ImageSource* bitmap, QPoint origin, bool tiled);

    [[nodiscard]] QSize size() const override { return screen_; }
    [[nodiscard]] QRgb colour() const override { return colour_; }
    [[nodiscard]] QRect bitmapArea() const override;
    [[nodiscard]] bool drawBand(QImage& band, QPoint at) override;

private:
    // Draws the piece of the bitmap where `column` and `row` cross.
    [[nodiscard]] bool drawPiece(QImage& band, const WallpaperSpan& column, const WallpaperSpan& row, bool repeats,
                                 bool transparent);
    // Decodes `part` of the bitmap straight into the band at `at`.
    [[nodiscard]] bool decodeInPlace(QImage& band, const QRect& part, QPoint at);
    // A view of `size` on the memory the bitmap's pieces are decoded into.
    [[nodiscard]] QImage pieceBuffer(QSize size);

    QSize screen_;
    QRgb colour_;
    ImageSource* bitmap_;
    QPoint origin_;
    bool tiled_;
    QRect area_;
    std::vector<quint32> pieces_;
};
