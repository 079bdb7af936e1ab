// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's help: the help file bears the executable's name and lives in the
// program's directory; the help engine reports a missing one itself.

class QWidget;

void ShowHelpContents(QWidget* window);
