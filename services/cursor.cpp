// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cursor.h"

#include "forms/color.h"
#include "forms/picturebox.h"
#include "windowing/windowclass.h"

#include <QPainter>

namespace {

constexpr int imageBytes = 1024;
constexpr int bytesPerRow = 32;
constexpr int cursorSize = 32;

// What the box shows inside its border: its picture on its back colour.
QImage clientImage(const PictureBox& box)
{
    if (box.picture().isNull())
        return {};
    QImage image(box.picture().size(), QImage::Format_RGB32);
    image.fill(toQColor(box.backColor()));
    QPainter painter(&image);
    painter.drawImage(0, 0, box.picture());
    return image;
}

}  // namespace

QPoint FindHotSpot(const PictureBox& picture)
{
    int column = 0;
    int row = 0;
    const QByteArray bits = GetBitmapBits(clientImage(picture), imageBytes);
    for (int i = 1; i <= bits.size(); ++i) {
        if (quint8(bits[i - 1]) == PaletteIndexRed) {
            row = i / bytesPerRow + 1;
            column = i - (row - 1) * bytesPerRow;
        }
    }
    return {column, row};
}

HCURSOR MakeClassCursor(QWidget* window, const PictureBox& first, const PictureBox& second)
{
    const QPoint hotSpot = FindHotSpot(first);
    HCURSOR previous = GetClassWord(window, GCW_HCURSOR);
    const HINSTANCE instance = GetWindowWord(window, GWW_HINSTANCE);
    const QByteArray andPlane = GetIconAndMask(first.picture());
    const QByteArray xorPlane = GetIconAndMask(second.picture());
    const HCURSOR cursor = CreateCursor(instance, hotSpot.x(), hotSpot.y(), cursorSize, cursorSize, andPlane, xorPlane);
    SetClassWord(window, GCW_HCURSOR, cursor);
    return previous;
}

void SetClassCursor(QWidget* window, const HCURSOR& cursor)
{
    SetClassWord(window, GCW_HCURSOR, cursor);
}
