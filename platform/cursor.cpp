// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cursor.h"

#include <QBitmap>

#include <algorithm>
#include <array>

namespace {

struct PaletteEntry {
    quint8 index;
    QRgb colour;
};

// The twenty colours the display's default palette holds on every system:
// the first ten and the last ten of its 256.
constexpr std::array<PaletteEntry, 20> defaultPalette{{
    {0, qRgb(0, 0, 0)},         {1, qRgb(128, 0, 0)},     {2, qRgb(0, 128, 0)},       {3, qRgb(128, 128, 0)},
    {4, qRgb(0, 0, 128)},       {5, qRgb(128, 0, 128)},   {6, qRgb(0, 128, 128)},     {7, qRgb(192, 192, 192)},
    {8, qRgb(192, 220, 192)},   {9, qRgb(166, 202, 240)}, {246, qRgb(255, 251, 240)}, {247, qRgb(160, 160, 164)},
    {248, qRgb(128, 128, 128)}, {249, qRgb(255, 0, 0)},   {250, qRgb(0, 255, 0)},     {251, qRgb(255, 255, 0)},
    {252, qRgb(0, 0, 255)},     {253, qRgb(255, 0, 255)}, {254, qRgb(0, 255, 255)},   {255, qRgb(255, 255, 255)},
}};

int distance(QRgb a, QRgb b)
{
    const int r = qRed(a) - qRed(b);
    const int g = qGreen(a) - qGreen(b);
    const int bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

quint8 nearestPaletteIndex(QRgb colour)
{
    const auto nearest = std::min_element(defaultPalette.begin(), defaultPalette.end(),
                                          [colour](const PaletteEntry& a, const PaletteEntry& b) {
                                              return distance(a.colour, colour) < distance(b.colour, colour);
                                          });
    return nearest->index;
}

bool planeBit(QByteArrayView plane, int rowBytes, int x, int y)
{
    return (quint8(plane[y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
}

void setPlaneBit(QByteArray& plane, int rowBytes, int x, int y)
{
    plane[y * rowBytes + x / 8] = char(quint8(plane[y * rowBytes + x / 8]) | (0x80 >> (x % 8)));
}

// Qt's pair of planes for a cursor: black where both bits are 1 (the
// inverting pixel, drawn as a checker), black where neither is, white where
// only the mask's is, transparent where the mask's is 0.
struct CursorPlanes {
    QByteArray black;
    QByteArray opaque;
};

CursorPlanes qtPlanes(int width, int height, int rowBytes, QByteArrayView andPlane, QByteArrayView xorPlane)
{
    const qsizetype needed = qsizetype(rowBytes) * height;
    CursorPlanes planes{QByteArray(needed, '\0'), QByteArray(needed, '\0')};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool a = planeBit(andPlane, rowBytes, x, y);
            const bool b = planeBit(xorPlane, rowBytes, x, y);
            if (a && !b)
                continue;
            setPlaneBit(planes.opaque, rowBytes, x, y);
            if ((!a && !b) || (a && b && (x + y) % 2 == 0))
                setPlaneBit(planes.black, rowBytes, x, y);
        }
    }
    return planes;
}

QBitmap planeBitmap(const QByteArray& bits, QSize size, int rowBytes)
{
    QImage image(size, QImage::Format_Mono);
    image.setColor(0, QColor(Qt::color0).rgb());
    image.setColor(1, QColor(Qt::color1).rgb());
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(bits.constData() + y * rowBytes, (size.width() + 7) / 8, image.scanLine(y));
    return QBitmap::fromImage(image, Qt::MonoOnly);
}

}  // namespace

QByteArray GetBitmapBits(const QImage& bitmap, qsizetype count)
{
    const QImage pixels = bitmap.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = (pixels.width() + 1) / 2 * 2;
    QByteArray bits(qsizetype(rowBytes) * pixels.height(), '\0');
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            bits[y * rowBytes + x] = char(nearestPaletteIndex(row[x]));
    }
    return bits.left(std::max<qsizetype>(count, 0));
}

QByteArray GetIconAndMask(const QImage& icon)
{
    const QImage pixels = icon.convertToFormat(QImage::Format_ARGB32);
    const int rowBytes = planeRowBytes(pixels.width());
    QByteArray mask(qsizetype(rowBytes) * pixels.height(), '\0');
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(pixels.pixel(x, y)) < 128)
                setPlaneBit(mask, rowBytes, x, y);
        }
    }
    return mask;
}

HCURSOR CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height, QByteArrayView andPlane,
                     QByteArrayView xorPlane)
{
    Q_UNUSED(instance);  // one process holds one program, which owns every cursor
    const int rowBytes = planeRowBytes(width);
    const qsizetype needed = qsizetype(rowBytes) * height;
    if (width <= 0 || height <= 0 || andPlane.size() < needed || xorPlane.size() < needed)
        return nullptr;
    const CursorPlanes planes = qtPlanes(width, height, rowBytes, andPlane, xorPlane);
    const QSize size(width, height);
    return std::make_shared<const QCursor>(planeBitmap(planes.black, size, rowBytes),
                                           planeBitmap(planes.opaque, size, rowBytes), std::clamp(hotX, 0, width - 1),
                                           std::clamp(hotY, 0, height - 1));
}
