// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown of the main window, step by step in their fixed
// orders.

#include "startup.h"

#include "core/privatesettings.h"
#include "core/windowsdir.h"
#include "forms/application.h"
#include "kelvo20.h"
#include "mainwindow.h"
#include "platform/filesystem.h"
#include "platform/windowsdirectory.h"
#include "savedsettings.h"
#include "services/ctl3d.h"
#include "services/cursor.h"
#include "windowing/winhelp.h"

namespace {

const QString helpFileBaseName = QStringLiteral("KELVO.HLP");

}  // namespace

void MainWindow::Form_Load()
{
    // Every other window shows the window manager the main window's icon.
    App().setIcon(KELVOIN.iconSizes());
    STARTFRM.Show();
    // A first run finds no Windows directory, and the open dialog, which
    // starts there, would start elsewhere. If it cannot be made, Kelvo runs
    // as it did without it.
    (void)ensureWindowsDirectory();
    WindowsDir = GetWindowsDir();
    LoadPrivateSettings(*this);
    if (USE3D == 1)
        RegisterCtl3d();
    mnuEditItem(EditItem::UseThreeD).setChecked(USE3D == 1);
    ReadDesktopKeys(*this);
    DrawPreview();
    UpdateOriginLabel();
    KELVOIN.centreOnPrimaryMonitor();
    App().setHelpFile(helpFileName(App().dataDir(helpFileBaseName)));
    UpdateWinIni = 1;
    InstallPreviewCursor();
    hSysMenu = GetSystemMenu(KELVOIN.hWnd(), false);
    InstallSystemMenu();
    KELVOIN.show();
}

void MainWindow::Form_QueryUnload()
{
    if (STARTFRM.isLoaded())
        STARTFRM.Unload();
    SavePrivateSettings(*this);
    CloseHelp();
    // As registered at start-up, whatever the menu shows now.
    if (USE3D == 1)
        UnregisterCtl3d();
    RestorePreviewCursor();
}

void MainWindow::Form_Unload()
{
    App().end();
}

void MainWindow::InstallPreviewCursor()
{
    OldPreviewCursor = MakeClassCursor(Back_Screen.widget(), MousePic1, MousePic2);
}

void MainWindow::RestorePreviewCursor()
{
    SetClassCursor(Back_Screen.widget(), OldPreviewCursor);
}

void MainWindow::CloseHelp()
{
    WinHelp(KELVOIN.hWnd(), App().helpFile(), HELP_QUIT, 0);
}

QString helpFileName(const QString& dir)
{
    return joinPath(dir, helpFileBaseName);
}
