// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which operation each event of the main window starts.

#include "mainwindow.h"

#include "kelvo20.h"
#include "services/help.h"

MainWindow::MainWindow()
{
    wireEvents();
    followBitmapInPreview();
}

void MainWindow::wireEvents()
{
    connect(&KELVOIN, &Form::queryUnload, this, &MainWindow::Form_QueryUnload);
    connect(&KELVOIN, &Form::unload, this, &MainWindow::Form_Unload);
    connect(&KELVOIN, &Form::dragDrop, this, &MainWindow::reportDropOutsidePreview);
    connect(&Back_Screen, &Control::mouseDown, this, &MainWindow::Back_Screen_MouseDown);
    connect(&Back_Screen, &Control::dragDrop, this, &MainWindow::Back_Screen_DragDrop);
    connect(&BmpPicture, &Control::mouseDown, this, &MainWindow::BmpPicture_MouseDown);
    connect(&BmpPicture, &Control::dragDrop, this, &MainWindow::BmpPicture_DragDrop);
    connect(&BmpPicture, &Control::dblClick, this, &MainWindow::ReloadFromWinIni);
    connect(&Back_Screen, &Control::keyDown, this, &MainWindow::Back_Screen_KeyDown);
    connect(&Back_Screen, &Control::gotFocus, this, [this] { BmpPicture.setFocusMark(true); });
    connect(&Back_Screen, &Control::lostFocus, this, [this] { BmpPicture.setFocusMark(false); });
    connect(&mnuOriginOpen, &MenuItem::click, this, &MainWindow::enterOrigin);
    connect(&DragDrop1, &FileDropTarget::fileDropped, this, &MainWindow::DragDrop1_FileDropped);
    connect(&OK_Button, &Control::click, this, &MainWindow::ApplyOrigin);
    connect(&Cancel_Button, &Control::click, &KELVOIN, &Form::close);
    connect(&mnuFileItem, &MenuArray::click, this, &MainWindow::mnuFileItem_Click);
    connect(&mnuEditItem, &MenuArray::click, this, &MainWindow::mnuEditItem_Click);
    connect(&mnuIconItem, &MenuArray::click, this, &MainWindow::mnuIconItem_Click);
    connect(&mnuHelpOpen, &MenuItem::click, this, [this] { ShowHelpContents(KELVOIN.hWnd()); });
    connect(&mnuAboutOpen, &MenuItem::click, this, &MainWindow::showAboutWindow);
    connect(&MsgHook1, &MessageHook::message, this, &MainWindow::MsgHook1_Message);
}

void MainWindow::mnuFileItem_Click(int index)
{
    switch (index) {
    case FileItem::Open:
        OpenBitmapFile();
        break;
    case FileItem::Exit:
        KELVOIN.close();
        break;
    }
}

void MainWindow::mnuEditItem_Click(int index)
{
    switch (index) {
    case EditItem::Apply:
        ApplyOrigin();
        break;
    case EditItem::Centre:
        CentreAndApply();
        break;
    case EditItem::ReadWinIni:
        ReloadFromWinIni();
        break;
    case EditItem::UpdateWinIni:
        toggleUpdateWinIni();
        break;
    case EditItem::UseThreeD:
        toggleUse3D();
        break;
    }
}

void MainWindow::mnuIconItem_Click(int index)
{
    if (index == IconItem::UpdateWinIni)
        mnuEditItem_Click(EditItem::UpdateWinIni);
    else
        toggleIconOption(index);
}
