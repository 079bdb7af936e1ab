// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Seed inputs for the profile-write fuzz target (fuzzprofile.cpp explains
// their form): small files of every kind the profile functions meet, each
// with one write.

#include <QString>

// Writes the seeds into `directory` (which must exist), one file each.
void writeProfileSeeds(const QString& directory);
