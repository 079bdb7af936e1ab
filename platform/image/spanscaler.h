// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scaled part summed from pieces of rows that arrive in any order (a
// decoder's groups): each source pixel adds its share to every target pixel
// it covers, with the bitmap reader's weights, so that the result is the
// bitmap scaler's area average whatever the order. A target row's sums are
// made when its first piece comes and let go once its last has, so a
// decoder that goes down the picture group row by group row keeps only the
// rows under one.

#include "platform/dib/dibscaler.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

class SpanScaler {
public:
    // `part` of a `source`-sized picture scaled to `scaled`; `part` must lie
    // within the scaled picture.
    SpanScaler(QSize source, QSize scaled, QRect part);

    // The source pixels the part depends on: the only ones worth adding.
    [[nodiscard]] QRect sourceWindow() const { return window_; }
    // Makes the part's image; false when there is not memory for it.
    [[nodiscard]] bool allocate();
    // Premultiplied ARGB pixels [x, x + count) of source row y, all within
    // the window.
    void add(int x, int y, int count, const quint32* argb);
    // The part, once every pixel of the window has been added.
    [[nodiscard]] QImage result();

private:
    // A target pixel a source pixel covers, and by how much.
    struct Share {
        qint32 target = 0;
        quint32 weight = 0;
    };
    using Shares = std::vector<std::vector<Share>>;  // per source pixel of the window
    static Shares sharesOf(const DibScaler::Axis& axis, qint32 origin, qint32 count);
    void repeat(int x, int y, int count, const quint32* argb);
    void store(size_t row);

    QRect part_;
    DibScaler::Axis columns_;
    DibScaler::Axis rows_;
    QRect window_;
    Shares columnShares_;
    Shares rowShares_;
    QImage image_;
    std::vector<std::vector<quint64>> sums_;  // per target row: blue, green, red, alpha per pixel
    std::vector<qint64> missing_;             // per target row: source pixels still to come
};
