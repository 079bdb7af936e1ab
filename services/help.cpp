// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "help.h"

#include "forms/application.h"
#include "platform/filesystem.h"
#include "windowing/winhelp.h"

void ShowHelpContents(QWidget* window)
{
    const QString fileName = App().exeName() + QStringLiteral(".hlp");
    App().setHelpFile(joinPath(App().dataDir(fileName), fileName));
    WinHelp(window, App().helpFile(), HELP_CONTENTS, 0);
}
