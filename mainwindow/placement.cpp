// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Placing the bitmap at an exact origin, by the arrow keys and by typing it.
// Either places it as a drop there would: both axes set, the label following,
// and nothing written until the origin is applied.

#include "mainwindow.h"

#include "core/previewmath.h"
#include "forms/screen.h"
#include "platform/desktop/x11desktopwindow.h"
#include "windows/originfrm.h"

#include <cstdlib>

namespace {

// The origin the bitmap's place stands for on each axis, a centred one too,
// as applying takes it.
QPoint originOfPlace(const Control& bitmap, float previewScale)
{
    const Screen& screen = TheScreen();
    return {originFromPosition(bitmap.left(), previewScale, screen.twipsPerPixelX()),
            originFromPosition(bitmap.top(), previewScale, screen.twipsPerPixelY())};
}

}  // namespace

// Arrows move the bitmap a screen pixel, ten with Shift; a held key's
// repeats move it each time.
void MainWindow::Back_Screen_KeyDown(int keyCode, int shift)
{
    const int step = shift & vbShiftMask ? 10 : 1;
    switch (keyCode) {
    case vbKeyLeft:
        stepBitmap(-step, 0);
        break;
    case vbKeyRight:
        stepBitmap(step, 0);
        break;
    case vbKeyUp:
        stepBitmap(0, -step);
        break;
    case vbKeyDown:
        stepBitmap(0, step);
        break;
    }
}

void MainWindow::stepBitmap(int dx, int dy)
{
    if (!BmpPicture.isVisible())
        return;
    const QPoint origin = originOfPlace(BmpPicture, PreviewScale);
    placeBitmapAt(dx != 0 ? steppedOrigin(origin.x(), dx) : origin.x(),
                  dy != 0 ? steppedOrigin(origin.y(), dy) : origin.y());
}

// An axis of 0 is centred, as the desktop centres it.
void MainWindow::placeBitmapAt(int x, int y)
{
    OriginX = x;
    OriginY = y;
    if (!placeBitmapImage())
        return;
    UpdateOriginLabel();
}

void MainWindow::enterOrigin()
{
    if (!BmpPicture.isVisible())
        return;
    const QSize bitmap(BmpWidth, int(std::abs(qint64(BmpHeight))));
    const std::optional<QPoint> origin = showOriginFrm(KELVOIN.hWnd(), QPoint(OriginX, OriginY), bitmap, x11Monitors());
    if (origin)
        placeBitmapAt(origin->x(), origin->y());
}
