// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small JPEG XL pictures of every kind the JPEG XL reader takes (lossless and
// lossy, alpha, 16-bit, grey, turned, animated, in a container), encoded by
// libjxl as files in `directory`: where fuzzing it starts.
void writeJxlSeeds(const QString& directory);
