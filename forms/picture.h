// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture loaded from a bitmap (or any picture file Kelvo reads). It is
// decoded when drawn, only the part being drawn and at the size it is drawn
// at, so a huge bitmap never exists in memory at full size.

#include <QImage>
#include <QRect>
#include <QString>

#include "platform/image/imagesource.h"

#include <memory>

class Picture {
public:
    Picture() = default;

    [[nodiscard]] bool isNull() const { return !reader_; }
    // The part `part` of the picture stretched to `size`; null when it cannot
    // be decoded or `part` misses the stretched picture.
    [[nodiscard]] QImage render(QSize size, QRect part) const;
    // Why the last render failed; empty otherwise.
    [[nodiscard]] QString errorString() const;

private:
    friend Picture LoadPicture(OpenedImage opened);
    std::shared_ptr<ImageSource> reader_;
};

// A null picture when the file cannot be opened or is no picture;
// GetLastErrorText (platform/lasterror.h) then says why.
[[nodiscard]] Picture LoadPicture(const QString& path);
// The same for a picture file already opened (openimage.h).
[[nodiscard]] Picture LoadPicture(OpenedImage opened);
