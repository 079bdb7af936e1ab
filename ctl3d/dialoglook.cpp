// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialoglook.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace {

const char* const ownPaletteProperty = "ctl3dOwnPalette";
const char* const ownSizeGripProperty = "ctl3dOwnSizeGrip";

// The desktop's colour scheme where the program publishes it as its
// "systemPalette": the dialog takes the button face, lit from the top left.
std::optional<QPalette> schemePalette()
{
    const QVariant published = qApp->property("systemPalette");
    if (!published.canConvert<QPalette>())
        return std::nullopt;
    QPalette palette = published.value<QPalette>();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Button));
    return palette;
}

// The classic 3D scheme: grey faces lit from the top left.
QPalette threeDPalette()
{
    if (const std::optional<QPalette> scheme = schemePalette())
        return *scheme;
    const QColor face(192, 192, 192);
    QPalette palette(Qt::black, face, Qt::white, QColor(128, 128, 128), QColor(160, 160, 160), Qt::black, Qt::white,
                     Qt::white, face);
    palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
    return palette;
}

// The desktop's own bevelled style; without it the application's style
// still draws on the grey scheme.
std::unique_ptr<QStyle> bevelledStyle()
{
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    if (style)
        style->setObjectName(QStringLiteral("ctl3d"));
    return style;
}

bool inDialog(const QWidget* widget)
{
    return qobject_cast<const QDialog*>(widget->window()) != nullptr;
}

// Bevelled dialogs had no size grip: the bevelled style draws Qt's as
// diagonal strokes running into the dialog's bottom edge. The frame still
// resizes the window.
void takeSizeGripOff(QWidget* window)
{
    auto* dialog = qobject_cast<QDialog*>(window);
    if (!dialog || !dialog->isSizeGripEnabled())
        return;
    dialog->setProperty(ownSizeGripProperty, true);
    dialog->setSizeGripEnabled(false);
}

void giveSizeGripBack(QWidget* window)
{
    auto* dialog = qobject_cast<QDialog*>(window);
    if (!dialog || !dialog->property(ownSizeGripProperty).isValid())
        return;
    dialog->setProperty(ownSizeGripProperty, QVariant());
    dialog->setSizeGripEnabled(true);
}

}  // namespace

DialogLook::DialogLook() : style_(bevelledStyle())
{
    qApp->installEventFilter(this);
}

DialogLook::~DialogLook()
{
    // The library may outlive the application at the end of the process.
    if (QCoreApplication::instance())
        qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& widget : std::as_const(styled_)) {
        if (widget)
            widget->setStyle(nullptr);
    }
    for (const QPointer<QWidget>& dialog : std::as_const(coloured_)) {
        if (!dialog)
            continue;
        dialog->setPalette(dialog->property(ownPaletteProperty).value<QPalette>());
        dialog->setProperty(ownPaletteProperty, QVariant());
        giveSizeGripBack(dialog);
    }
}

bool DialogLook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (inDialog(widget))
            applyTo(widget);
    }
    return false;
}

// The dialog takes the grey scheme (its widgets inherit it) and loses its
// size grip; every widget in it takes the style, which widgets never
// inherit. A style a widget was given on purpose stays.
void DialogLook::applyTo(QWidget* widget)
{
    if (widget->isWindow() && !widget->property(ownPaletteProperty).isValid()) {
        // Only the roles the dialog set itself are kept for later.
        QPalette own = widget->testAttribute(Qt::WA_SetPalette) ? widget->palette() : QPalette();
        widget->setProperty(ownPaletteProperty, QVariant::fromValue(own));
        widget->setPalette(threeDPalette());
        takeSizeGripOff(widget);
        coloured_.append(widget);
    }
    if (style_ && !widget->testAttribute(Qt::WA_SetStyle)) {
        widget->setStyle(style_.get());
        styled_.append(widget);
    }
}
