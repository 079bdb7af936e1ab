// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help file in the directory that holds it (the installed data directory
// or the program's own), without a doubled '/'.

#include <QString>

[[nodiscard]] QString helpFileName(const QString& dir);
