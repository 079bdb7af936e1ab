// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command button; "&" in its caption marks the access key. Enter or Space
// on it while it has the focus clicks it. It is never the default or cancel
// button of its form, so Enter elsewhere clicks no button.

#include "control.h"

class CommandButton : public Control {
    Q_OBJECT

public:
    CommandButton(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] QString caption() const;
    void setCaption(const QString& caption);
};
