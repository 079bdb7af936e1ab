// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture.h"

#include "platform/image/openimage.h"
#include "platform/lasterror.h"

QImage Picture::render(QSize size, QRect part) const
{
    return reader_ ? reader_->readScaledPart(size, part) : QImage();
}

QString Picture::errorString() const
{
    return reader_ ? reader_->errorString() : QString();
}

Picture LoadPicture(const QString& path)
{
    return LoadPicture(openImageSource(path));
}

Picture LoadPicture(OpenedImage opened)
{
    Picture picture;
    SetLastErrorText(opened ? QString() : opened.error());
    picture.reader_ = opened ? std::move(*opened) : nullptr;
    return picture;
}
