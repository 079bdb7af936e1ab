// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Handing the placement to the desktop. The origin reaches the desktop
// through WIN.INI: the keys are written first, then the wallpaper is set,
// which draws it at the origin WIN.INI then holds. When WIN.INI is not to
// keep the result, its old origin is written back afterwards.

#include "mainwindow.h"

#include "core/previewmath.h"
#include "forms/messagebox.h"
#include "forms/numbertext.h"
#include "forms/screen.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/lasterror.h"
#include "savedsettings.h"

void MainWindow::ApplyOrigin()
{
    // Both axes come from the bitmap's place, a centred one too.
    const Screen& screen = TheScreen();
    OriginX = originFromPosition(BmpPicture.left(), PreviewScale, screen.twipsPerPixelX());
    OriginY = originFromPosition(BmpPicture.top(), PreviewScale, screen.twipsPerPixelY());
    (void)writeAppliedOrigin(OriginX, OriginY, WallPaperFile);
    setWallpaperOrReport(WallpaperFailureText::Display);
    if (UpdateWinIni == 0)
        (void)restoreSavedOrigin(SavedOriginX, SavedOriginY);
}

void MainWindow::CentreAndApply()
{
    BmpPicture.setLeft(centredPosition(Back_Screen.scaleWidth(), BmpPicture.width()));
    BmpPicture.setTop(centredPosition(Back_Screen.scaleHeight(), BmpPicture.height()));
    OriginX = 0;
    OriginY = 0;
    (void)writeCentredOrigin(OriginX, OriginY, reportFailedCentredOriginWrite);
    setWallpaperOrReport(WallpaperFailureText::Redisplay);
    // "  X= " and Str's own leading space: two spaces before a digit.
    const QChar lf(10);
    Label2.setCaption(QStringLiteral("Kelvo") + lf + QStringLiteral("  X= ") + Str(qint64(OriginX)) + lf +
                      QStringLiteral("  Y= ") + Str(qint64(OriginY)));
    if (UpdateWinIni == 0)
        (void)restoreSavedOrigin(SavedOriginX, SavedOriginY);
}

void MainWindow::setWallpaperOrReport(WallpaperFailureText text)
{
    if (SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, WallPaperFile, unsigned(UpdateWinIni)) != 0)
        return;
    // The desktop's own words for why follow the message on a line of their own.
    const QString reason = GetLastErrorText();
    if (text == WallpaperFailureText::Redisplay)
        MsgBox(QStringLiteral("デスクトップの再表示に失敗しました。"), MB_ICONINFORMATION, reason);
    else
        MsgBox(QStringLiteral("デスクトップの表示に失敗しました。"), MB_OK, reason);
}
