// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows directory as Kelvo uses it: the default start directory of the
// open dialog and the home of its private settings file.

#include <QString>

// Looked up once at start-up by GetWindowsDir.
extern QString WindowsDir;

[[nodiscard]] QString GetWindowsDir();
