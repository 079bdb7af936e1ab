// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "textbox.h"

#include "controlwindow.h"

#include <QLineEdit>

// Wraps a QLineEdit as a control. Its change() signal follows textEdited, which Qt raises for the
// user's edits but not for setText(), so text set by the program raises no change().
TextBox::TextBox(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new FocusWindow<QLineEdit>(container), owner)
{
    auto* edit = static_cast<FocusWindow<QLineEdit>*>(widget());
    edit->control = this;
    connect(edit, &QLineEdit::textEdited, this, &TextBox::change);
}

QString TextBox::text() const
{
    return static_cast<QLineEdit*>(widget())->text();
}

void TextBox::setText(const QString& text)
{
    static_cast<QLineEdit*>(widget())->setText(text);
}

void TextBox::setFocusSelected()
{
    auto* edit = static_cast<QLineEdit*>(widget());
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}
