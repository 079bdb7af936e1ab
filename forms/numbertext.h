// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as the forms toolkit's Str$ writes them: a leading space when not
// negative, a minus sign in its place otherwise.

#include <QString>

[[nodiscard]] QString Str(qint64 value);
// Whole numbers below 10^15 in full; others with 15 significant digits, the
// exponent as E+nn or E-nn, and no 0 before the decimal point.
[[nodiscard]] QString Str(double value);
