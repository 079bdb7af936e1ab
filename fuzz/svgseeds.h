// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Small SVG documents sized every way the reader knows, drawing with the
// elements wallpapers use, and hostile ones the check refuses, as files in
// `directory`: where fuzzing the reader starts from.
void writeSvgSeeds(const QString& directory);
