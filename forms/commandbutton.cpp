// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandbutton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// Qt's button takes Enter only as a default button; here, as on the old
// desktop, Enter on the focused button clicks it just as Space does.
class CommandButtonWindow : public QPushButton {
public:
    explicit CommandButtonWindow(QWidget* container) : QPushButton(container)
    {
        // Explicitly neither, so that no dialog it sits in makes it (or,
        // through it, another button) the one Enter clicks.
        setAutoDefault(false);
        setDefault(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isEnterKey(*event)) {
            QPushButton::keyPressEvent(event);
            return;
        }
        // A held key clicks once, as Space does.
        if (!event->isAutoRepeat())
            click();
        event->accept();
    }

private:
    // Return, or Enter on the keypad, with no modifier held.
    [[nodiscard]] static bool isEnterKey(const QKeyEvent& event)
    {
        const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
        return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && held == Qt::NoModifier;
    }
};

}  // namespace

CommandButton::CommandButton(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new CommandButtonWindow(container), owner)
{
    connect(static_cast<QPushButton*>(widget()), &QPushButton::clicked, this, &Control::handleClick);
}

QString CommandButton::caption() const
{
    return static_cast<QPushButton*>(widget())->text();
}

void CommandButton::setCaption(const QString& caption)
{
    static_cast<QPushButton*>(widget())->setText(caption);
}
