#include "picture.h"

#include "platform/dibreader.h"

QImage Picture::render(QSize size, QRect part) const
{
    return reader_ ? reader_->readScaledPart(size, part) : QImage();
}

Picture LoadPicture(const QString& path)
{
    auto reader = std::make_shared<DibReader>(path);
    Picture picture;
    if (reader->isValid())
        picture.reader_ = std::move(reader);
    return picture;
}
