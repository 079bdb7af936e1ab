// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows directory: where WIN.INI and the programs' private profile
// files live. It is $KELVO_WINDIR when set, else $XDG_CONFIG_HOME/kelvo, else
// ~/.config/kelvo, an absolute path without a trailing '/'.

#include "platform/expected.h"

#include <QString>

[[nodiscard]] QString windowsDirectoryPath();

// Creates the Windows directory when it is missing: it and each missing
// parent, mode 0700. Directories that exist keep their mode. On failure the
// reason names the directory that could not be made and the system's error.
[[nodiscard]] Result<> ensureWindowsDirectory();

// Copies the Windows directory into `buffer` when it is shorter than `size`
// characters and returns its length; when it does not fit, leaves `buffer`
// alone and returns the size needed, its terminating NUL included.
int GetWindowsDirectory(QString& buffer, int size);
