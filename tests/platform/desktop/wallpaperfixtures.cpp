// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/wallpaperfixtures.h"

#include "platform/dib/dibfixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QString>

QRgb wallpaperPixel(int x, int y)
{
    // Blue carries the high bits of both coordinates: (300, 200) gives red 44, green 200, blue
    // 0x50. Positions stay distinct for x below 1024 and y below 4096; at x = 1024 the shifted bit
    // merges with 0x40 and the colour of x = 0 returns.
    return qRgb(x & 0xFF, y & 0xFF, 0x40 | (x >> 8) << 4 | (y >> 8));
}

QByteArray wallpaperBitmap(QSize size)
{
    QList<QList<quint32>> rows;
    for (int y = 0; y < size.height(); ++y) {
        rows.append(QList<quint32>());
        // The mask drops the 0xFF alpha that qRgb sets, leaving the 24 bits of colour.
        for (int x = 0; x < size.width(); ++x)
            rows.back().append(wallpaperPixel(x, y) & 0xFFFFFF);
    }
    DibFixture f;
    f.width = size.width();
    f.height = size.height();
    f.bits = dibRows(rows, 24);
    return f.bytes();
}

QByteArray wallpaperWinIni(QPoint origin, int tile)
{
    return QStringLiteral("[Desktop]\r\nWallPaperOriginX=%1\r\nWallPaperOriginY=%2\r\nTileWallpaper=%3\r\n"
                          "[colors]\r\nBackground=0 128 128\r\n")
        .arg(origin.x())
        .arg(origin.y())
        .arg(tile)
        .toLatin1();
}

QByteArray wallpaperWinIniNaming(const QString& bitmap, QPoint origin)
{
    // The key goes in straight after the section header, so the text searched for must match
    // wallpaperWinIni's exactly: without a match, replace() changes nothing and no wallpaper is
    // named.
    return wallpaperWinIni(origin, 0).replace("[Desktop]\r\n",
                                              "[Desktop]\r\nWallpaper=" + QFile::encodeName(bitmap) + "\r\n");
}

QByteArray wallpaperPng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, wallpaperPixel(x, y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // qFatal ends the run, so no test goes on with an empty picture.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        qFatal("cannot write a PNG");
    return bytes;
}
