// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small JPEGs of every kind the JPEG reader takes (baseline, progressive,
// greyscale, turned by EXIF) as files in `directory`: where fuzzing it starts.
void writeJpegSeeds(const QString& directory);
