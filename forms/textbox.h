// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text box: one line of text the user edits.

#include "control.h"

class TextBox : public Control {
    Q_OBJECT

public:
    TextBox(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    // Gives the box the focus with its whole text selected, ready to be typed over.
    void setFocusSelected();

signals:
    void change();
};
