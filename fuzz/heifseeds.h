// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small HEIC pictures of the kinds the HEIF reader takes (opaque, with
// alpha, 10 bits a sample) as files in `directory`: where fuzzing it starts.
void writeHeifSeeds(const QString& directory);
