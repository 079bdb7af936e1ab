// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small TIFFs of the layouts the TIFF reader takes (strips and tiles, RGB
// and RGBA, 8 and 16 bits, compressed or not) and one hugely claimed, as
// files in `directory`: where fuzzing it starts.
void writeTiffSeeds(const QString& directory);
