// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scales a bitmap while its rows stream past, so that the full-size picture
// never exists in memory. Shrinking averages areas (each source pixel counts
// by the exact fraction of the target pixel it covers); enlarging repeats
// pixels. Sums are kept premultiplied, so transparent pixels do not darken.

#include "platform/dib/dibrows.h"

#include <QImage>

#include <utility>
#include <vector>

class DibPixelConverter;

class DibScaler final : public DibRowSink {
public:
    // The source pixels a target pixel takes along one axis: weight `first` for
    // the first, `last` for the last and `middle` for those between.
    struct Tap {
        qint32 from = 0;
        qint32 to = 0;
        quint32 first = 0;
        quint32 middle = 0;
        quint32 last = 0;
        [[nodiscard]] quint32 weight(qint64 source) const
        {
            return source == from ? first : source == to ? last : middle;
        }
    };
    struct Axis {
        std::vector<Tap> taps;  // one per target pixel
        quint64 total = 1;      // the weights of every tap add up to this
    };
    // `target` must be transparent and of the wanted size; the rows then
    // arrive in the order dibRowsTopFirst() gives.
    DibScaler(QSize source, QImage& target, const DibPixelConverter& pixels, bool topFirst);
    // Only `part` of the picture as scaled to `scaled`: `target` has the part's
    // size, and the rows and columns of sourceWindow() are all that arrive.
    DibScaler(QSize source, QSize scaled, QRect part, QImage& target, const DibPixelConverter& pixels, bool topFirst);

    // The source pixels that the target depends on.
    [[nodiscard]] QRect sourceWindow() const { return window_; }

    void row(int y, const DibRow& row) override;
    void emptyRow(int y) override;
    void finish() override;

    // The taps of target pixels [first, first + count) of `source` pixels
    // scaled to `target`.
    [[nodiscard]] static Axis axis(qint64 source, qint64 target, qint64 first, qint64 count);

private:
    struct OpenRow {
        qint64 y = 0;
        std::vector<quint64> sums;  // blue, green, red, alpha per target column
    };

    DibScaler(QSize source, QSize scaled, const Axis& columns, const Axis& rows, QRect part, QImage& target,
              const DibPixelConverter& pixels, bool topFirst);
    void sumColumns(const DibRow& row);
    void sumSpan(const DibRow& row);
    [[nodiscard]] std::pair<qint64, qint64> targetRows(qint64 y) const;
    [[nodiscard]] OpenRow& openRow(qint64 targetY);
    [[nodiscard]] bool complete(const OpenRow& open, qint64 y) const;
    void closeRows(qint64 y);
    template <typename Sum> void store(qint64 targetY, const Sum* sums, quint64 weight);

    const DibPixelConverter& pixels_;
    QImage& target_;
    const QRect window_;
    const Axis columns_;
    const Axis rows_;
    const qint64 scaledHeight_;
    const qint64 firstRow_;
    const qint64 sourceWidth_;
    const qint64 sourceHeight_;
    const bool topFirst_;
    std::vector<quint32> columnSums_;         // one source row's sums, four per target column
    std::pair<qint64, qint64> summed_{0, 0};  // the target columns [first, second) it touched
    std::vector<quint32> converted_;          // a source row as ARGB, when it needs converting
    std::vector<OpenRow> open_;               // target rows still taking source rows
    std::vector<OpenRow> spare_;
};
