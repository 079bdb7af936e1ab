// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the open dialog starts next time, taken from the file just chosen.

#include <QString>

// DefDir becomes the directory part of `path` (without its last "/"); a file
// in the root gives "/". A path without a "/" before its last character
// leaves DefDir as it is.
void SetDefDirFromPath(const QString& path);
