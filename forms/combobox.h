// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drop-down list: the user picks one of its items, which are counted from 0.

#include "control.h"

#include <QStringList>

class ComboBox : public Control {
    Q_OBJECT

public:
    ComboBox(const QString& name, QWidget* container, QObject* owner);

    void addItem(const QString& item);
    void clear();
    [[nodiscard]] int listCount() const;
    [[nodiscard]] QString list(int index) const;
    // The item picked; -1 when none is.
    [[nodiscard]] int listIndex() const;
    void setListIndex(int index);
};
