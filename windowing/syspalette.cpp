// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/syspalette.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <array>
#include <optional>

namespace {

// Reads the desktop's colour scheme into a snapshot, builds a Qt palette from it and holds the
// application to that palette. The way in is useSystemColours: it makes one keeper object, lets it
// filter the application's events and calls apply(), which fills the snapshot before deriving the
// palette. The colour lookups read that snapshot, so they give standard colours until apply() has
// run. Calling again rereads the scheme, whereas a palette change from elsewhere only brings the
// stored palette back.
constexpr int schemeElements = COLOR_BTNHIGHLIGHT + 1;

// The scheme as last read, none before.
std::optional<std::array<COLORREF, schemeElements>>& loadedScheme()
{
    static std::optional<std::array<COLORREF, schemeElements>> scheme;
    return scheme;
}

void loadScheme()
{
    // Filled aside and stored whole, so a lookup never meets a half-read scheme.
    std::array<COLORREF, schemeElements> scheme{};
    for (int element = 0; element < schemeElements; ++element)
        scheme[size_t(element)] = schemeColor(element);
    loadedScheme() = scheme;
}

QColor elementColour(int element)
{
    // A COLORREF has red in its lowest byte, then green, then blue: 0x808000 gives red 0, green
    // 128, blue 128.
    const COLORREF colour = windowColor(element);
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QColor halfway(const QColor& a, const QColor& b)
{
    // Integer division rounds down: 192 and 255 give 223.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Puts the scheme's palette back whenever another one replaces it.
class SystemColoursKeeper : public QObject {
public:
    explicit SystemColoursKeeper(QObject* parent) : QObject(parent) {}

    void apply()
    {
        // Must come before systemPalette(), which would otherwise be built from the previous
        // scheme, or the standard one on the first call.
        loadScheme();
        palette_ = systemPalette();
        qApp->setProperty("systemPalette", QVariant::fromValue(palette_));
        QApplication::setPalette(palette_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // setPalette raises this event too; the comparison lets the keeper's own change pass
        // unanswered.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && QApplication::palette() != palette_)
            QApplication::setPalette(palette_);
        return false;
    }

private:
    QPalette palette_;
};

}  // namespace

COLORREF windowColor(int element)
{
    const auto& scheme = loadedScheme();
    // The range check guards the array index; an element outside it goes to the standard scheme's
    // lookup.
    if (scheme && element >= 0 && element < schemeElements)
        return (*scheme)[size_t(element)];
    return standardSchemeColor(element);
}

QPalette systemPalette()
{
    const QColor window = elementColour(COLOR_WINDOW);
    const QColor windowText = elementColour(COLOR_WINDOWTEXT);
    const QColor face = elementColour(COLOR_BTNFACE);
    const QColor shadow = elementColour(COLOR_BTNSHADOW);
    const QColor light = elementColour(COLOR_BTNHIGHLIGHT);
    const QColor highlight = elementColour(COLOR_HIGHLIGHT);
    const QColor grayText = elementColour(COLOR_GRAYTEXT);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, window},
        {QPalette::WindowText, windowText},
        {QPalette::Base, window},
        {QPalette::AlternateBase, window},
        {QPalette::ToolTipBase, window},
        {QPalette::ToolTipText, windowText},
        {QPalette::PlaceholderText, grayText},
        {QPalette::Text, windowText},
        {QPalette::Button, face},
        {QPalette::ButtonText, elementColour(COLOR_BTNTEXT)},
        {QPalette::BrightText, light},
        {QPalette::Light, light},
        {QPalette::Midlight, halfway(face, light)},
        {QPalette::Mid, halfway(face, shadow)},
        {QPalette::Dark, shadow},
        {QPalette::Shadow, elementColour(COLOR_WINDOWFRAME)},
        {QPalette::Highlight, highlight},
        {QPalette::HighlightedText, elementColour(COLOR_HIGHLIGHTTEXT)},
        {QPalette::Link, highlight},
        {QPalette::LinkVisited, highlight},
    };
    QPalette palette;
    for (const auto& [role, colour] : roles)
        palette.setColor(QPalette::All, role, colour);
    // Must follow the loop above, which sets all groups, Disabled included, and would overwrite
    // the grey.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grayText);
    return palette;
}

void useSystemColours()
{
    // The keeper is the application's child and dies with it; the QPointer then turns null, so a
    // later application gets a new keeper.
    static QPointer<SystemColoursKeeper> keeper;
    if (!qApp)
        return;
    if (!keeper) {
        keeper = new SystemColoursKeeper(qApp);
        qApp->installEventFilter(keeper);
    }
    keeper->apply();
}
