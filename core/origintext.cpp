// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/origintext.h"

#include "core/previewmath.h"

#include <QString>

#include <algorithm>

std::optional<int> originFromText(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    // Only ASCII digits: QString's own parsing also takes blanks and other scripts' digits.
    const bool onlyDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits.isEmpty() || !onlyDigits)
        return std::nullopt;
    bool ok = false;
    const int value = text.toString().toInt(&ok);
    if (!ok || value < MinOrigin || value > MaxOrigin)
        return std::nullopt;
    return value;
}
