// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture.h"

#include "platform/image/openimage.h"

QImage Picture::render(QSize size, QRect part) const
{
    return reader_ ? reader_->readScaledPart(size, part) : QImage();
}

Picture LoadPicture(const QString& path)
{
    Picture picture;
    OpenedImage opened = openImageSource(path);
    picture.reader_ = opened ? std::move(*opened) : nullptr;
    return picture;
}
