// The system menu's own items and the commands of the menus and buttons
// that belong to no other unit. The three marks of "Win.ini"に反映 (the
// Options menu, the icon options and the system menu) always agree with
// UpdateWinIni; the icon options' system-menu copies follow their marks.

#include "mainwindow.h"

#include "windowing/systemmenu.h"
#include "services/help.h"
#include "settings/desktopkeys.h"
#include "windows/aboutscr.h"

namespace {

constexpr int IdUpdateWinIni = 101;
constexpr int IdDontLoadOnIcon = 102;
constexpr int IdCentreOnIcon = 103;
constexpr int IdHelp = 111;
constexpr int IdAbout = 112;

const QString TextUpdateWinIni = QStringLiteral("Windowsに反映する");
const QString TextDontLoadOnIcon = QStringLiteral("ｱｲｺﾝ時ﾌｧｲﾙをﾌｫｰﾑに読み込まない");
const QString TextCentreOnIcon = QStringLiteral("ｱｲｺﾝ時壁紙を中心に設定する");

unsigned checkFlag(bool checked)
{
    return checked ? MF_CHECKED : MF_UNCHECKED;
}

}  // namespace

void MainWindow::InstallSystemMenu()
{
    MsgHook1.setHwndHook(KELVOIN.hWnd());
    MsgHook1.setMessage(WM_SYSCOMMAND, true);
    (void)AppendMenu(hSysMenu, MF_SEPARATOR, 0, QStringLiteral("-"));
    (void)AppendMenu(hSysMenu, MF_CHECKED, IdUpdateWinIni, TextUpdateWinIni);
    (void)AppendMenu(hSysMenu, checkFlag(mnuIconItem(1).isChecked()), IdDontLoadOnIcon, TextDontLoadOnIcon);
    (void)AppendMenu(hSysMenu, checkFlag(mnuIconItem(2).isChecked()), IdCentreOnIcon, TextCentreOnIcon);
    (void)AppendMenu(hSysMenu, MF_SEPARATOR, 0, QStringLiteral("-"));
    (void)AppendMenu(hSysMenu, MF_STRING, IdHelp, QStringLiteral("ヘルプを開く"));
    (void)AppendMenu(hSysMenu, MF_STRING, IdAbout, QStringLiteral("バージョン情報"));
}

// The window's own system commands (move, size, close, ...) go on as usual.
void MainWindow::MsgHook1_Message(int msg, int wParam)
{
    if (msg != WM_SYSCOMMAND)
        return;
    switch (wParam) {
    case IdUpdateWinIni:
        mnuIconItem_Click(0);
        break;
    case IdDontLoadOnIcon:
        mnuIconItem_Click(1);
        break;
    case IdCentreOnIcon:
        mnuIconItem_Click(2);
        break;
    case IdHelp:
        mnuHelpOpen.click();
        break;
    case IdAbout:
        mnuAboutOpen.click();
        break;
    }
}

void MainWindow::ReloadFromWinIni()
{
    ReadDesktopKeys(*this);
    DrawPreview();
}

void MainWindow::ToggleUpdateWinIni()
{
    UpdateWinIni = UpdateWinIni == 0 ? 1 : 0;
    const bool on = UpdateWinIni == 1;
    mnuEditItem(4).setChecked(on);
    mnuIconItem(0).setChecked(on);
    (void)ModifyMenu(hSysMenu, IdUpdateWinIni, checkFlag(on), IdUpdateWinIni, TextUpdateWinIni);
}

void MainWindow::ToggleIconOption(int index)
{
    MenuItem& item = mnuIconItem(index);
    item.setChecked(!item.isChecked());
    const int id = index == 1 ? IdDontLoadOnIcon : IdCentreOnIcon;
    (void)ModifyMenu(hSysMenu, id, checkFlag(item.isChecked()), id, index == 1 ? TextDontLoadOnIcon : TextCentreOnIcon);
}

void MainWindow::ToggleUse3D()
{
    mnuEditItem(6).setChecked(!mnuEditItem(6).isChecked());
}

void MainWindow::ShowAboutWindow()
{
    ShowAboutScr(KELVOIN.hWnd());
}
