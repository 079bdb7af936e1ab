// The commands of the menus and buttons. Those that set the desktop, open
// files or show other windows arrive with those parts of Kelvo; until then
// they do nothing.

#include "mainwindow.h"

#include "settings/desktopkeys.h"

void MainWindow::ReloadFromWinIni()
{
    ReadDesktopKeys(*this);
    DrawPreview();
}

void MainWindow::ToggleUse3D()
{
    mnuEditItem(6).setChecked(!mnuEditItem(6).isChecked());
}

void MainWindow::ApplyOrigin() {}

void MainWindow::CentreAndApply() {}

void MainWindow::OpenBitmapFile() {}

void MainWindow::ToggleUpdateWinIni() {}

void MainWindow::ToggleIconOption(int) {}

void MainWindow::ShowAboutWindow() {}

void MainWindow::ReportDropOutsidePreview() {}
