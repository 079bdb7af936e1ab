// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowstate.h"

#include "kelvo20.h"

MainWindowState::MainWindowState()
    : KELVOIN(KELVO20()), Back_Screen(KELVOIN.control<PictureBox>(QStringLiteral("Back_Screen"))),
      BmpPicture(KELVOIN.control<Image>(QStringLiteral("BmpPicture"))),
      OK_Button(KELVOIN.control<CommandButton>(QStringLiteral("OK_Button"))),
      Cancel_Button(KELVOIN.control<CommandButton>(QStringLiteral("Cancel_Button"))),
      Label2(KELVOIN.control<Label>(QStringLiteral("Label2"))),
      MousePic1(KELVOIN.control<PictureBox>(QStringLiteral("MousePic1"))),
      MousePic2(KELVOIN.control<PictureBox>(QStringLiteral("MousePic2"))),
      DragDrop1(KELVOIN.control<FileDropTarget>(QStringLiteral("DragDrop1"))),
      CMDialog1(KELVOIN.control<CommonDialog>(QStringLiteral("CMDialog1"))),
      MsgHook1(KELVOIN.control<MessageHook>(QStringLiteral("MsgHook1"))),
      mnuFileItem(KELVOIN.menuArray(QStringLiteral("mnuFileItem"))),
      mnuEditItem(KELVOIN.menuArray(QStringLiteral("mnuEditItem"))),
      mnuIconItem(KELVOIN.menuArray(QStringLiteral("mnuIconItem"))),
      mnuHelpOpen(KELVOIN.menuItem(QStringLiteral("mnuHelpOpen"))),
      mnuAboutOpen(KELVOIN.menuItem(QStringLiteral("mnuAboutOpen"))),
      mnuOriginOpen(KELVOIN.menuItem(QStringLiteral("mnuOriginOpen")))
{
}
