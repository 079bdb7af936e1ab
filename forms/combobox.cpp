// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "combobox.h"

#include "controlwindow.h"

#include <QComboBox>

// Presents a QComboBox as a Control. The widget is created first and handed to the base class; its
// back pointer to this object is set in the constructor body. The other methods cast widget() back
// unchecked, which relies on that widget being a QComboBox.
ComboBox::ComboBox(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new FocusWindow<QComboBox>(container), owner)
{
    static_cast<FocusWindow<QComboBox>*>(widget())->control = this;
}

void ComboBox::addItem(const QString& item)
{
    static_cast<QComboBox*>(widget())->addItem(item);
}

void ComboBox::clear()
{
    static_cast<QComboBox*>(widget())->clear();
}

int ComboBox::listCount() const
{
    return static_cast<QComboBox*>(widget())->count();
}

QString ComboBox::list(int index) const
{
    return static_cast<QComboBox*>(widget())->itemText(index);
}

int ComboBox::listIndex() const
{
    // Gives -1 when no item is selected.
    return static_cast<QComboBox*>(widget())->currentIndex();
}

void ComboBox::setListIndex(int index)
{
    static_cast<QComboBox*>(widget())->setCurrentIndex(index);
}
