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
#include "platform/image/openimage.h"

namespace {

// Every other picture Kelvo reads, as the format table names them; the
// bitmaps have entries of their own before it.
QString pictureFilterEntry()
{
    QStringList patterns;
    for (const QString& extension : pictureFileTypes().extensions) {
        if (extension != QLatin1String("BMP") && extension != QLatin1String("RLE") && extension != QLatin1String("DIB"))
            patterns.append(QStringLiteral("*.") + extension);
    }
    const QString list = patterns.join(QLatin1Char(';'));
    return QStringLiteral("画像ファイル (") + list + QStringLiteral(")|") + list + QLatin1Char('|');
}

}  // namespace

void MainWindow::OpenBitmapFile()
{
    CMDialog1.setDefaultExt(QStringLiteral("BMP"));
    CMDialog1.setDialogTitle(QStringLiteral("ファイルを開く"));
    CMDialog1.setFilter(
        QStringLiteral("BMP File (*.BMP;*.RLE)|*.BMP;*.RLE|DIB File (*.DIB)|*.DIB|All Files (*.*)|*.*|") +
        pictureFilterEntry());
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
