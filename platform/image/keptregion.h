// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The region a reader is told its coming bands lie within (willRead),
// decoded once and kept for them, for the readers whose every decode starts
// at the picture's top: each band decoded alone would pass every row above
// it again.

#include "platform/image/copyinto.h"

#include <QImage>
#include <QRect>

#include <optional>

class KeptRegion {
public:
    // The most the region may hold; a larger one is not kept.
    static constexpr qint64 maxBytes = qint64(64) * 1024 * 1024;

    void announce(QRect region) { announced_ = region; }

    // `rect` into `image` from the region, decoded first by `decode(region,
    // image)` when it is not kept yet: true, or false when that failed; none
    // when `rect` lies outside the region, or the region is too large to keep.
    template <typename Decode> std::optional<bool> read(QRect rect, QImage& image, Decode decode)
    {
        if (region_.isNull() || !kept_.contains(rect)) {
            if (!announced_.contains(rect) || qint64(announced_.width()) * announced_.height() * 4 > maxBytes)
                return std::nullopt;
            region_ = QImage();
            QImage region;
            if (!decode(announced_, region))
                return false;
            region_ = std::move(region);
            kept_ = announced_;
        }
        copyInto(region_, rect.translated(-kept_.topLeft()), image);
        return true;
    }

private:
    QRect announced_;
    QImage region_;
    QRect kept_;
};
