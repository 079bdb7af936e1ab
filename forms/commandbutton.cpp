#include "commandbutton.h"

#include <QPushButton>

CommandButton::CommandButton(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new QPushButton(container), owner)
{
    auto* button = static_cast<QPushButton*>(widget());
    button->setAutoDefault(false);
    button->setDefault(false);
    connect(button, &QPushButton::clicked, this, &Control::handleClick);
}

QString CommandButton::caption() const
{
    return static_cast<QPushButton*>(widget())->text();
}

void CommandButton::setCaption(const QString& caption)
{
    static_cast<QPushButton*>(widget())->setText(caption);
}
