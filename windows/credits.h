// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's author and years, as the splash and the About window both credit
// them.

#include <QString>

[[nodiscard]] inline QString creditAuthor()
{
    return QStringLiteral("Taro Yamada");
}

// The mark and the years; the About window writes "Copyright " before them.
[[nodiscard]] inline QString creditCopyright()
{
    return QStringLiteral("(C) 1994-1995");
}
