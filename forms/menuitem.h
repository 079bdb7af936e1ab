// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu items and control arrays of menu items. An array is addressed by index,
// separators included, as the window design numbers its items, and has one
// click handler that receives the item's index. A check mark changes only
// when the program sets it.

#include <QObject>
#include <QString>

#include <vector>

class QAction;

class MenuItem : public QObject {
    Q_OBJECT

public:
    MenuItem(QAction* action, QObject* owner);

    [[nodiscard]] QAction* action() const { return action_; }
    [[nodiscard]] QString caption() const;
    [[nodiscard]] bool isSeparator() const;
    [[nodiscard]] bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    [[nodiscard]] bool isEnabled() const;
    void setEnabled(bool enabled);

signals:
    void click();

private:
    void triggered();

    QAction* action_;
    bool checked_ = false;
};

class MenuArray : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] int count() const { return int(items_.size()); }
    // The item at `index`; indexes are those of the window design.
    [[nodiscard]] MenuItem& operator()(int index) const { return *items_.at(std::size_t(index)); }
    // Adds the item of the next index.
    void append(MenuItem* item);

signals:
    void click(int index);

private:
    std::vector<MenuItem*> items_;
};
