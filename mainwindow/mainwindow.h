// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's main window: its state and its operations. The operations are
// spread over the units of mainwindow/ by concern: wiring.cpp (events to
// operations), preview.cpp (the preview and placing the origin),
// previewdesktop.cpp (the preview as the desktop will show it),
// placement.cpp (placing the origin by keys and by typing it),
// fileselection.cpp (the open dialog and dropped files), applying.cpp
// (setting the desktop), commands.cpp (menu and button commands),
// savedsettings.cpp (the settings files as the window shows them) and
// startup.cpp (start-up and shutdown).

#include "mainwindowstate.h"
#include "platform/expected.h"
#include "platform/image/openimage.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

class Overlay;

class MainWindow : public QObject, public MainWindowState {
    Q_OBJECT

public:
    MainWindow();

    // Start-up and shutdown.
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();
    void CloseHelp();

    // The preview and the origin.
    void DrawPreview();
    void UpdateOriginLabel();
    void ShowBitmapInfo();

    // Commands.
    void ReloadFromWinIni();
    void ApplyOrigin();
    void CentreAndApply();
    void OpenBitmapFile();
    void toggleUpdateWinIni();
    void toggleUse3D();
    void toggleIconOption(int index);
    void showAboutWindow();
    void InstallSystemMenu();
    void InstallPreviewCursor();
    void RestorePreviewCursor();
    void reportDropOutsidePreview();
    // The typed origin, and placing the bitmap at an origin as a drop would.
    void enterOrigin();
    void placeBitmapAt(int x, int y);
    void stepBitmap(int dx, int dy);

private:
    void wireEvents();
    void Back_Screen_MouseDown(int button, int shift, double x, double y);
    void Back_Screen_DragDrop(Control* source, double x, double y);
    void BmpPicture_MouseDown(int button, int shift, double x, double y);
    void BmpPicture_DragDrop(Control* source, double x, double y);
    void Back_Screen_KeyDown(int keyCode, int shift);
    void placeDroppedBitmap(Control& bitmap, double left, double top);
    void DragDrop1_FileDropped(const QString& path);
    void takeFileDroppedOnIcon();
    // What a failed setting of the desktop says: applying shows the picture,
    // centring shows it again. Each has its own words and icon.
    enum class WallpaperFailureText { Display, Redisplay };
    // Sets the desktop to WallPaperFile; a failure is told in a message box,
    // and the caller's sequence goes on either way.
    void setWallpaperOrReport(WallpaperFailureText text);
    void MsgHook1_Message(int msg, int wParam);
    void mnuFileItem_Click(int index);
    void mnuEditItem_Click(int index);
    void mnuIconItem_Click(int index);

    // The steps of DrawPreview that can fail, each with its reason.
    [[nodiscard]] Result<> readBitmapHeader(const std::optional<PictureHeader>& header);
    [[nodiscard]] Result<> sizeBitmapImage();
    [[nodiscard]] Result<> placeBitmapImage();
    [[nodiscard]] Result<> loadBitmapImage(OpenedImage opened);
    void showNoWallpaper();
    void fitWindowToContents();

    // The preview as the desktop will show it (previewdesktop.cpp): tiles,
    // monitor seams, and the names a screen reader gives it.
    void followBitmapInPreview();
    void showPreviewAsDesktop();
    [[nodiscard]] bool previewTiles() const;
    void drawPreviewDesktop(bool tiled);
    void drawPreviewTiles(QImage& preview, QRgb colour);
    [[nodiscard]] QList<QRect> monitorsInPreview() const;
    void describePreview(bool tiled);
    Overlay* PreviewMarks = nullptr;  // the seams and unseen parts, over the bitmap
};
