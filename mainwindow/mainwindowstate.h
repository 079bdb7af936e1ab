// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Kelvo's main window holds for as long as the program runs: the form
// built from its design with its controls and menus, and the values the
// program keeps. Its operations live in the units of mainwindow/.

#include "forms/commandbutton.h"
#include "forms/commondialog.h"
#include "forms/filedrop.h"
#include "forms/form.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/menuitem.h"
#include "forms/messagehook.h"
#include "forms/picturebox.h"
#include "platform/cursor.h"
#include "windowing/systemmenu.h"
#include "windows/startfrm.h"

#include <QString>

struct MainWindowState {
    MainWindowState();
    MainWindowState(const MainWindowState&) = delete;
    MainWindowState& operator=(const MainWindowState&) = delete;

    Form KELVOIN;
    PictureBox& Back_Screen;
    Image& BmpPicture;
    CommandButton& OK_Button;
    CommandButton& Cancel_Button;
    Label& Label2;
    PictureBox& MousePic1;
    PictureBox& MousePic2;
    FileDropTarget& DragDrop1;
    CommonDialog& CMDialog1;
    MessageHook& MsgHook1;
    MenuArray& mnuFileItem;
    MenuArray& mnuEditItem;  // the Options menu, by EditItem (kelvo20.h)
    MenuArray& mnuIconItem;  // the icon options, by IconItem (kelvo20.h)
    MenuItem& mnuHelpOpen;
    MenuItem& mnuAboutOpen;
    MenuItem& mnuOriginOpen;  // the typed origin, after the Options menu's array

    QString WallPaperFile;  // the wallpaper picture in use
    int OriginX = 0;        // wallpaper origin, screen pixels; 0 centres on that axis
    int OriginY = 0;
    int SavedOriginX = 0;  // origin as last read from WIN.INI
    int SavedOriginY = 0;
    float PreviewScale = 0;  // preview twips per screen twip
    float GripX = 0;         // where the bitmap was gripped, twips
    float GripY = 0;
    int UpdateWinIni = 0;  // 1: applied settings stay in WIN.INI
    qint32 BmpWidth = 0;   // from the picture file's header
    qint32 BmpHeight = 0;
    qint16 BmpBitCount = 0;
    HMENU hSysMenu = nullptr;  // the window's system menu
    HCURSOR OldPreviewCursor;  // the preview's class cursor before Kelvo's

    // Why the last DrawPreview showed no wallpaper, for the information box.
    QString NoWallpaperReason;

    StartFrm STARTFRM;  // the splash window, shown once at start-up
};
