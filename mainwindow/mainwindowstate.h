#pragma once
// What Kelvo's main window holds for as long as the program runs. Its
// operations live in the units of mainwindow/ and settings/.

#include "forms/menuitem.h"

#include <QString>

struct MainWindowState {
    MainWindowState();

    QString WallPaperFile;  // the wallpaper bitmap in use
    int OriginX = 0;        // wallpaper origin, screen pixels; 0 centres on that axis
    int OriginY = 0;
    int SavedOriginX = 0;  // origin as last read from WIN.INI
    int SavedOriginY = 0;
    float PreviewScale = 0;  // preview twips per screen twip
    float GripX = 0;         // where the bitmap was gripped, twips
    float GripY = 0;
    int UpdateWinIni = 0;  // 1: applied settings stay in WIN.INI
    qint32 BmpWidth = 0;   // from the bitmap file's header
    qint32 BmpHeight = 0;
    qint16 BmpBitCount = 0;

    // The Options menu and the icon-options menu, indexed as the window
    // design numbers them; their check marks hold Kelvo's options.
    MenuArray mnuEditItem;
    MenuArray mnuIconItem;
};
