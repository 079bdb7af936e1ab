#pragma once
// A picture loaded from a bitmap file. It is decoded when drawn, only the part
// being drawn and straight at the size it is drawn at, so a huge bitmap never
// exists in memory at full size.

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class DibReader;

class Picture {
public:
    Picture() = default;

    [[nodiscard]] bool isNull() const { return !reader_; }
    // The part `part` of the picture stretched to `size`; null when it cannot
    // be decoded or `part` misses the stretched picture.
    [[nodiscard]] QImage render(QSize size, QRect part) const;

private:
    friend Picture LoadPicture(const QString& path);
    std::shared_ptr<DibReader> reader_;
};

// A null picture when the file cannot be opened or is no bitmap.
[[nodiscard]] Picture LoadPicture(const QString& path);
