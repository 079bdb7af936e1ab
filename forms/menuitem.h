#pragma once
// Menu items and control arrays of menu items. A control array is addressed
// by index, separators included, as the window design numbers its items.

#include <QString>

#include <vector>

class MenuItem {
public:
    MenuItem() = default;
    explicit MenuItem(QString caption, bool checked = false);

    [[nodiscard]] const QString& caption() const { return caption_; }
    [[nodiscard]] bool isChecked() const { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }

private:
    QString caption_;
    bool checked_ = false;
};

class MenuArray {
public:
    MenuArray() = default;
    explicit MenuArray(std::vector<MenuItem> items) : items_(std::move(items)) {}

    [[nodiscard]] int count() const { return int(items_.size()); }
    // The item at `index`; indexes are those of the window design.
    [[nodiscard]] MenuItem& operator()(int index) { return items_.at(index); }
    [[nodiscard]] const MenuItem& operator()(int index) const { return items_.at(index); }

private:
    std::vector<MenuItem> items_;
};
