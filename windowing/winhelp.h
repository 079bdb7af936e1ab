// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help engine: shows a program's help file, an HTML document, in a viewer
// window owned by the window that asked for it.

#include <QString>
#include <QtGlobal>

class QWidget;

constexpr unsigned HELP_QUIT = 2;
constexpr unsigned HELP_CONTENTS = 3;

// HELP_CONTENTS opens `helpFile` (its name matched without regard to case) at
// its contents in the owner's viewer for that file, reusing the viewer if it
// is open; a file that cannot be read is reported in the engine's own box.
// HELP_QUIT closes that viewer. Returns 1 when the request was carried out.
int WinHelp(QWidget* owner, const QString& helpFile, unsigned command, quintptr data);
