// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small PNGs of every colour type and depth the PNG reader knows, plain,
// interlaced, flawed and hugely claimed, as files in `directory`: where
// fuzzing the reader starts from.
void writePngSeeds(const QString& directory);
