// The commands of the menus and buttons that belong to no other unit. Those
// that show other windows arrive with those windows; until then they do
// nothing.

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

void MainWindow::ToggleUpdateWinIni() {}

void MainWindow::ToggleIconOption(int) {}

void MainWindow::ShowAboutWindow() {}
