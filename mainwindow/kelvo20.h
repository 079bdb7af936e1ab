// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window design of Kelvo's main window, and the names of what the
// program picks out of it: the items of the menu control arrays by index,
// and what it appends to the window's system menu.

#include "forms/formdesign.h"

#include <QStringView>

[[nodiscard]] const FormDesign& KELVO20();

// mnuFileItem, the File menu.
namespace FileItem {
constexpr int Open = 0;
constexpr int Separator = 1;
constexpr int Exit = 2;
}  // namespace FileItem

// mnuEditItem, the Options menu; UpdateWinIni and UseThreeD carry check marks.
namespace EditItem {
constexpr int Apply = 0;
constexpr int Centre = 1;
constexpr int ReadWinIni = 2;
constexpr int SeparatorBeforeMarks = 3;
constexpr int UpdateWinIni = 4;
constexpr int SeparatorBeforeThreeD = 5;
constexpr int UseThreeD = 6;
}  // namespace EditItem

// mnuIconItem, the icon options; all three carry check marks.
namespace IconItem {
constexpr int UpdateWinIni = 0;
constexpr int DontLoadOnIcon = 1;
constexpr int CentreOnIcon = 2;
}  // namespace IconItem

// Captions the design gives more than one item: the system menu repeats the
// icon options word for word, and both menus have "Win.ini"に反映.
namespace MenuCaption {
constexpr QStringView UpdateWinIni = u"\"Win.ini\"に反映";
constexpr QStringView DontLoadOnIcon = u"ｱｲｺﾝ時ﾌｧｲﾙをﾌｫｰﾑに読み込まない";
constexpr QStringView CentreOnIcon = u"ｱｲｺﾝ時壁紙を中心に設定する";
}  // namespace MenuCaption

// The items Kelvo appends to the window's system menu: the identifiers its
// commands arrive with, and the texts of those that have no menu-bar twin.
namespace SystemMenuCommand {
constexpr int UpdateWinIni = 101;
constexpr int DontLoadOnIcon = 102;
constexpr int CentreOnIcon = 103;
constexpr int Help = 111;
constexpr int About = 112;

constexpr QStringView UpdateWinIniText = u"Windowsに反映する";
constexpr QStringView HelpText = u"ヘルプを開く";
constexpr QStringView AboutText = u"バージョン情報";
}  // namespace SystemMenuCommand
