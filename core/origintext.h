// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An origin as the user types it.

#include <QStringView>

#include <optional>

// The origin `text` spells: an optional "-" and decimal digits, nothing else
// (no blanks, no "+"), from MinOrigin to MaxOrigin. Anything else gives none.
[[nodiscard]] std::optional<int> originFromText(QStringView text);
