// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The system menu's own items and the commands of the menus and buttons
// that belong to no other unit. The three marks of "Win.ini"に反映 (the
// Options menu, the icon options and the system menu) always agree with
// UpdateWinIni; the icon options' system-menu copies follow their marks.

#include "mainwindow.h"

#include "kelvo20.h"
#include "savedsettings.h"
#include "windowing/systemmenu.h"
#include "windows/aboutscr.h"

namespace {

unsigned checkFlag(bool checked)
{
    return checked ? MF_CHECKED : MF_UNCHECKED;
}

// An icon option's copy in the system menu.
struct SystemMenuCopy {
    int id;
    QStringView text;
};

SystemMenuCopy systemMenuCopyOf(int iconItem)
{
    if (iconItem == IconItem::DontLoadOnIcon)
        return {SystemMenuCommand::DontLoadOnIcon, MenuCaption::DontLoadOnIcon};
    return {SystemMenuCommand::CentreOnIcon, MenuCaption::CentreOnIcon};
}

}  // namespace

void MainWindow::InstallSystemMenu()
{
    MsgHook1.setHwndHook(KELVOIN.hWnd());
    MsgHook1.setMessage(WM_SYSCOMMAND, true);
    (void)AppendMenu(hSysMenu, MF_SEPARATOR, 0, QStringLiteral("-"));
    (void)AppendMenu(hSysMenu, MF_CHECKED, SystemMenuCommand::UpdateWinIni,
                     SystemMenuCommand::UpdateWinIniText.toString());
    for (const int option : {IconItem::DontLoadOnIcon, IconItem::CentreOnIcon}) {
        const SystemMenuCopy copy = systemMenuCopyOf(option);
        (void)AppendMenu(hSysMenu, checkFlag(mnuIconItem(option).isChecked()), copy.id, copy.text.toString());
    }
    (void)AppendMenu(hSysMenu, MF_SEPARATOR, 0, QStringLiteral("-"));
    (void)AppendMenu(hSysMenu, MF_STRING, SystemMenuCommand::Help, SystemMenuCommand::HelpText.toString());
    (void)AppendMenu(hSysMenu, MF_STRING, SystemMenuCommand::About, SystemMenuCommand::AboutText.toString());
}

// The window's own system commands (move, size, close, ...) go on as usual.
void MainWindow::MsgHook1_Message(int msg, int wParam)
{
    if (msg != WM_SYSCOMMAND)
        return;
    switch (wParam) {
    case SystemMenuCommand::UpdateWinIni:
        mnuIconItem_Click(IconItem::UpdateWinIni);
        break;
    case SystemMenuCommand::DontLoadOnIcon:
        mnuIconItem_Click(IconItem::DontLoadOnIcon);
        break;
    case SystemMenuCommand::CentreOnIcon:
        mnuIconItem_Click(IconItem::CentreOnIcon);
        break;
    case SystemMenuCommand::Help:
        mnuHelpOpen.click();
        break;
    case SystemMenuCommand::About:
        mnuAboutOpen.click();
        break;
    }
}

void MainWindow::ReloadFromWinIni()
{
    ReadDesktopKeys(*this);
    DrawPreview();
}

void MainWindow::toggleUpdateWinIni()
{
    UpdateWinIni = UpdateWinIni == 0 ? 1 : 0;
    const bool on = UpdateWinIni == 1;
    mnuEditItem(EditItem::UpdateWinIni).setChecked(on);
    mnuIconItem(IconItem::UpdateWinIni).setChecked(on);
    (void)ModifyMenu(hSysMenu, SystemMenuCommand::UpdateWinIni, checkFlag(on), SystemMenuCommand::UpdateWinIni,
                     SystemMenuCommand::UpdateWinIniText.toString());
}

void MainWindow::toggleIconOption(int index)
{
    MenuItem& item = mnuIconItem(index);
    item.setChecked(!item.isChecked());
    const SystemMenuCopy copy = systemMenuCopyOf(index);
    (void)ModifyMenu(hSysMenu, copy.id, checkFlag(item.isChecked()), copy.id, copy.text.toString());
}

void MainWindow::toggleUse3D()
{
    MenuItem& item = mnuEditItem(EditItem::UseThreeD);
    item.setChecked(!item.isChecked());
}

void MainWindow::showAboutWindow()
{
    showAboutScr(KELVOIN.hWnd());
}
