// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small WebPs of the kinds the WebP reader takes (lossy and lossless, with
// and without alpha, an animation whose first frame lies inside its canvas)
// and one hugely claimed, as files in `directory`: where fuzzing it starts.
void writeWebPSeeds(const QString& directory);
