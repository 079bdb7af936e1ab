// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "syscolors.h"

#include "platform/profile/profile.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {

struct SchemeEntry {
    int index;
    const char* key;
    COLORREF standard;
};

constexpr SchemeEntry scheme[] = {
    {COLOR_BACKGROUND, "Background", RGB(192, 192, 192)},
    {COLOR_ACTIVECAPTION, "ActiveTitle", RGB(0, 0, 128)},
    {COLOR_CAPTIONTEXT, "TitleText", RGB(255, 255, 255)},
};

// "R G B": three whole numbers from 0 to 255 separated by blanks.
std::optional<COLORREF> parseColour(const QString& text)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return std::nullopt;
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

COLORREF GetSysColor(int index)
{
    for (const SchemeEntry& entry : scheme) {
        if (entry.index != index)
            continue;
        QString text;
        GetProfileString(QStringLiteral("colors"), QLatin1String(entry.key), QString(), text, 64);
        return parseColour(text).value_or(entry.standard);
    }
    return 0;
}
