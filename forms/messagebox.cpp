// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/messagebox.h"

#include "forms/application.h"

// Reads the title anew at each call and leaves everything else to ShowMessageBox.
int MsgBox(const QString& text, int style, const QString& reason)
{
    return ShowMessageBox(text, App().title(), style, reason);
}
