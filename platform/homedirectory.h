// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's home directory and the paths the environment names, as every
// path Kelvo derives from them reads them: one lookup, and a file name's
// own bytes kept.

#include <QString>

#include <optional>

// $HOME, else the password database's entry for the running user, else "/".
[[nodiscard]] QString homeDirectory();

// The variable's value as a path whose bytes QFile::encodeName gives back;
// an empty string when it is unset or empty, none when its bytes are no name
// the locale's encoding can keep (a path made from it would name another
// file).
[[nodiscard]] std::optional<QString> environmentPath(const char* name);
