// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small bitmaps of every kind the reader knows, good and broken, as files in
// `directory`: where fuzzing the reader starts from.
void writeDibSeeds(const QString& directory);
