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

// The keys of WIN.INI [colors] and the standard scheme's colours.
constexpr SchemeEntry scheme[] = {
    {COLOR_SCROLLBAR, "Scrollbar", RGB(192, 192, 192)},
    {COLOR_BACKGROUND, "Background", RGB(192, 192, 192)},
    {COLOR_ACTIVECAPTION, "ActiveTitle", RGB(0, 0, 128)},
    {COLOR_INACTIVECAPTION, "InactiveTitle", RGB(255, 255, 255)},
    {COLOR_MENU, "Menu", RGB(255, 255, 255)},
    {COLOR_WINDOW, "Window", RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, "WindowFrame", RGB(0, 0, 0)},
    {COLOR_MENUTEXT, "MenuText", RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, "WindowText", RGB(0, 0, 0)},
    {COLOR_CAPTIONTEXT, "TitleText", RGB(255, 255, 255)},
    {COLOR_ACTIVEBORDER, "ActiveBorder", RGB(192, 192, 192)},
    {COLOR_INACTIVEBORDER, "InactiveBorder", RGB(192, 192, 192)},
    {COLOR_APPWORKSPACE, "AppWorkspace", RGB(255, 255, 255)},
    {COLOR_HIGHLIGHT, "Hilight", RGB(0, 0, 128)},
    {COLOR_HIGHLIGHTTEXT, "HilightText", RGB(255, 255, 255)},
    {COLOR_BTNFACE, "ButtonFace", RGB(192, 192, 192)},
    {COLOR_BTNSHADOW, "ButtonShadow", RGB(128, 128, 128)},
    {COLOR_GRAYTEXT, "GrayText", RGB(128, 128, 128)},
    {COLOR_BTNTEXT, "ButtonText", RGB(0, 0, 0)},
    {COLOR_INACTIVECAPTIONTEXT, "InactiveTitleText", RGB(0, 0, 0)},
    {COLOR_BTNHIGHLIGHT, "ButtonHilight", RGB(255, 255, 255)},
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

// The program asks for these three; the windows take the whole scheme.
COLORREF GetSysColor(int index)
{
    if (index != COLOR_BACKGROUND && index != COLOR_ACTIVECAPTION && index != COLOR_CAPTIONTEXT)
        return 0;
    return schemeColor(index);
}

COLORREF schemeColor(int index)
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

COLORREF standardSchemeColor(int index)
{
    for (const SchemeEntry& entry : scheme) {
        if (entry.index == index)
            return entry.standard;
    }
    return 0;
}
