// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit's message box: the desktop's box titled with the application's
// title.

#include "windowing/messagebox.h"

#include <QString>

// Shows `text` in a modal box of `style` titled with the application's title
// and returns the button chosen (IDOK); a `reason`, when there is one, stands
// below the text on a line of its own.
int MsgBox(const QString& text, int style = MB_OK, const QString& reason = QString());
