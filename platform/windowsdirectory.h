#pragma once
// The Windows directory: where WIN.INI and the programs' private profile
// files live. It is $KELVO_WINDIR when set, else $XDG_CONFIG_HOME/kelvo, else
// ~/.config/kelvo, an absolute path without a trailing '/'.

#include <QString>

[[nodiscard]] QString windowsDirectoryPath();

// Creates the Windows directory (mode 0700) if it does not exist yet.
[[nodiscard]] bool ensureWindowsDirectory();

// Copies the Windows directory into `buffer` when it is shorter than `size`
// characters and returns its length; when it does not fit, leaves `buffer`
// alone and returns the size needed, its terminating NUL included.
int GetWindowsDirectory(QString& buffer, int size);
