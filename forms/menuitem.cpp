// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "menuitem.h"

#include <QAction>

MenuItem::MenuItem(QAction* action, QObject* owner) : QObject(owner), action_(action)
{
    connect(action_, &QAction::triggered, this, &MenuItem::triggered);
}

QString MenuItem::caption() const
{
    return action_->isSeparator() ? QStringLiteral("-") : action_->text();
}

bool MenuItem::isSeparator() const
{
    return action_->isSeparator();
}

void MenuItem::setChecked(bool checked)
{
    checked_ = checked;
    action_->setCheckable(true);
    action_->setChecked(checked);
}

bool MenuItem::isEnabled() const
{
    return action_->isEnabled();
}

void MenuItem::setEnabled(bool enabled)
{
    action_->setEnabled(enabled);
}

// A checkable action flips its own mark when chosen; the mark is the
// program's to change, so it is put back before the program hears the click.
void MenuItem::triggered()
{
    if (action_->isCheckable())
        action_->setChecked(checked_);
    emit click();
}

void MenuArray::append(MenuItem* item)
{
    const int index = count();
    items_.push_back(item);
    connect(item, &MenuItem::click, this, [this, index] { emit click(index); });
}
