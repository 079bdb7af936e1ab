// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pngseeds.h"

#include "tests/platform/image/picturefixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// A small picture of `format` whose pixels differ, as Qt's writer stores it.
QByteArray pngOf(QImage::Format format)
{
    // The width is no multiple of 8, so at one bit a pixel a row ends inside a byte: 13 bits take
    // 2 bytes and leave 3 bits over.
    QImage image(13, 7, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(20 * x, 30 * y, 7 * (x + y), 255 - 30 * y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The format converted to is what steers the colour type and depth Qt's writer picks.
    if (!buffer.open(QIODevice::WriteOnly) || !image.convertToFormat(format).save(&buffer, "PNG"))
        qFatal("cannot make a PNG of format %d", int(format));
    return bytes;
}

}  // namespace

void writePngSeeds(const QString& directory)
{
    const QDir dir(directory);
    // A write cut short counts as a failure too, so no truncated seed is left unnoticed.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    };
    // The names become the file names, so each must be unique or a later picture would replace an
    // earlier one.
    const std::pair<const char*, QImage::Format> formats[] = {
        {"rgb", QImage::Format_RGB32},        {"rgba", QImage::Format_ARGB32},        {"rgba64", QImage::Format_RGBA64},
        {"grey", QImage::Format_Grayscale8},  {"grey16", QImage::Format_Grayscale16}, {"mono", QImage::Format_Mono},
        {"palette", QImage::Format_Indexed8},
    };
    for (const auto& [name, format] : formats)
        write(QStringLiteral("%1.png").arg(QLatin1String(name)), pngOf(format));
    // Starts from a sound PNG, so the flaw is the only thing wrong with it.
    write(QStringLiteral("textchecksum.png"), pngWithFlaw(pngOf(QImage::Format_RGB32), PngFlaw::TextChecksum));
    write(QStringLiteral("interlaced.png"), claimedPng(31, 17, 6, true));
    write(QStringLiteral("palettezeros.png"), claimedPng(40, 30, 3, false));
    // 100000 x 100000 is 10,000,000,000 pixels, more than a 32-bit count can hold.
    write(QStringLiteral("huge.png"), claimedPng(100000, 100000, 2, false));
}
