// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "savedsettings.h"

#include "core/privatesettings.h"
#include "core/windowsdir.h"
#include "forms/messagebox.h"
#include "kelvo20.h"
#include "mainwindowstate.h"

void LoadPrivateSettings(MainWindowState& w)
{
    const PrivateSettings settings = readPrivateSettings(WindowsDir);
    DefDir = settings.defDir;
    USE3D = settings.use3d;
    w.mnuIconItem(IconItem::DontLoadOnIcon).setChecked(settings.dontLoadOnIcon);
    w.mnuIconItem(IconItem::CentreOnIcon).setChecked(settings.centreOnIcon);
}

void SavePrivateSettings(const MainWindowState& w)
{
    PrivateSettings settings;
    settings.defDir = DefDir;
    settings.use3d = w.mnuEditItem(EditItem::UseThreeD).isChecked() ? 1 : 0;
    settings.reflectInWinIni = w.mnuIconItem(IconItem::UpdateWinIni).isChecked();
    settings.dontLoadOnIcon = w.mnuIconItem(IconItem::DontLoadOnIcon).isChecked();
    settings.centreOnIcon = w.mnuIconItem(IconItem::CentreOnIcon).isChecked();
    writePrivateSettings(settings);
}

void ReadDesktopKeys(MainWindowState& w)
{
    const DesktopKeys keys = readDesktopKeys();
    if (keys.wallPaper)
        w.WallPaperFile = *keys.wallPaper;
    w.OriginX = keys.originX;
    w.OriginY = keys.originY;
    w.SavedOriginX = w.OriginX;
    w.SavedOriginY = w.OriginY;
}

void reportFailedCentredOriginWrite(DesktopKeyWrite failed)
{
    if (failed == DesktopKeyWrite::PrivateOriginX)
        MsgBox(QStringLiteral("OriginX Wright Err"), MB_OK);
    else if (failed == DesktopKeyWrite::PrivateOriginY)
        MsgBox(QStringLiteral("OriginY Write Err"), MB_OK);
}
