// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the wallpaper picture: the open dialog, files dropped from a file
// manager onto the window or its icon (taken whatever their names; what the
// file holds decides whether it is a picture), and the picture let go where
// no control takes it.

#include "fileselection.h"

#include "core/previewmath.h"
#include "core/privatesettings.h"
#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/picture.h"
#include "kelvo20.h"
#include "mainwindow.h"

void MainWindow::OpenBitmapFile()
{
    CMDialog1.setDefaultExt(QStringLiteral("BMP"));
    CMDialog1.setDialogTitle(QStringLiteral("ファイルを開く"));
    CMDialog1.setFilter(QStringLiteral("BMP File (*.BMP;*.RLE)|*.BMP;*.RLE|DIB File (*.DIB)|*.DIB|All Files (*.*)|*.*|"
                                       "画像ファイル (*.PNG;*.JPG;*.JPEG;*.WEBP;*.GIF;*.TIF;*.TIFF)|"
                                       "*.PNG;*.JPG;*.JPEG;*.WEBP;*.GIF;*.TIF;*.TIFF|"));
    CMDialog1.setFilterIndex(1);
    CMDialog1.setFlags(cdlOFNReadOnly);
    CMDialog1.setCancelError(true);
    CMDialog1.setInitDir(DefDir);
    if (CMDialog1.showOpen() != 0)
        return;
    WallPaperFile = CMDialog1.fileName();
    DrawPreview();
    UpdateOriginLabel();
    SetDefDirFromPath(WallPaperFile);
}

void SetDefDirFromPath(const QString& path)
{
    // The last character itself is never the separator looked for.
    if (path.size() < 2)
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    if (slash < 0)
        return;
    // The root stands where a drive's designator did.
    DefDir = slash == 0 ? QStringLiteral("/") : path.left(slash);
}

void MainWindow::DragDrop1_FileDropped(const QString& path)
{
    WallPaperFile = path;
    if (KELVOIN.windowState() == vbMinimized) {
        takeFileDroppedOnIcon();
        return;
    }
    DrawPreview();
    UpdateOriginLabel();
}

// The icon options decide whether the preview shows the file and whether the
// wallpaper is set centred or at the origin it has.
void MainWindow::takeFileDroppedOnIcon()
{
    BmpPicture.setPicture(Picture());
    KELVOIN.setCaption(App().title());
    if (!mnuIconItem(IconItem::DontLoadOnIcon).isChecked())
        DrawPreview();
    if (mnuIconItem(IconItem::CentreOnIcon).isChecked()) {
        CentreAndApply();
    } else {
        setWallpaperOrReport(WallpaperFailureText::Display);
    }
}

void MainWindow::reportDropOutsidePreview()
{
    MsgBox(QStringLiteral("範囲外にドロップされました"), MB_ICONINFORMATION);
    // By the preview's outer size; the preview has no border, so this is the
    // place a centring by the right button gives too.
    BmpPicture.setLeft(centredPosition(Back_Screen.width(), BmpPicture.width()));
    BmpPicture.setTop(centredPosition(Back_Screen.height(), BmpPicture.height()));
}
