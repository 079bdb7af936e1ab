// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bitmap reader's work counter, per thread: one unit for each byte read
// and each pixel decoded, expanded, summed or written. Whatever size a file
// claims, a decode costs no more than the pixels it outputs plus the bytes it
// reads; the tests check that by this count rather than by the clock.

#include <QtGlobal>

namespace dibwork {
inline thread_local quint64 units = 0;
}

inline void addDibWork(quint64 units)
{
    dibwork::units += units;
}

[[nodiscard]] inline quint64 dibWorkDone()
{
    return dibwork::units;
}
