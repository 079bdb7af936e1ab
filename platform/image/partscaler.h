// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A part of a picture scaled by the bitmap reader's area average while a
// reader hands it the rows of sourceWindow(), premultiplied ARGB.

#include "platform/dib/dibformat.h"
#include "platform/dib/dibpixels.h"
#include "platform/dib/dibscaler.h"
#include "platform/image/imagesource.h"

#include <optional>

class PartScaler {
public:
    PartScaler(QSize source, QSize scaled, QRect part) : unused_(argbFormat())
    {
        if (scaled.isEmpty()) {
            error_ = QStringLiteral("Cannot scale to an empty size");
            return;
        }
        const QRect clipped = part & QRect(QPoint(0, 0), scaled);
        if (clipped.isEmpty()) {
            error_ = QStringLiteral("The part lies outside the scaled picture");
            return;
        }
        image_ = QImage(clipped.size(), ImageSource::imageFormat);
        if (image_.isNull()) {
            error_ =
                QStringLiteral("Not enough memory for a %1 x %2 picture").arg(clipped.width()).arg(clipped.height());
            return;
        }
        image_.fill(Qt::transparent);
        scaler_.emplace(source, scaled, clipped, image_, unused_, true);
    }
    PartScaler(const PartScaler&) = delete;
    PartScaler& operator=(const PartScaler&) = delete;

    // Why nothing can be scaled; empty when rows may come.
    [[nodiscard]] QString error() const { return error_; }
    [[nodiscard]] QRect sourceWindow() const { return scaler_->sourceWindow(); }
    // Row `y` of the picture from the window's first column.
    void row(int y, const quint32* argb)
    {
        DibRow row;
        row.argb = argb;
        row.to = scaler_->sourceWindow().width();
        scaler_->row(y, row);
    }
    [[nodiscard]] QImage finish()
    {
        scaler_->finish();
        return image_;
    }

private:
    // The scaler reads delivered rows only as ARGB; its converter is unused.
    static DibFormat argbFormat()
    {
        DibFormat format;
        format.header.bitCount = 24;
        return format;
    }

    const DibPixelConverter unused_;
    QImage image_;
    std::optional<DibScaler> scaler_;
    QString error_;
};
