// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A form: a top-level window built from its design, with its controls, its
// menu bar and a kept drawing surface (what is drawn on it stays until drawn
// over). Every cause of closing raises queryUnload and then unload, once.
// A design without a title bar gives a frameless window: no caption, no
// control box, no frame of the window manager's, and no menu bar.

#include "controldrag.h"
#include "formdesign.h"
#include "menuitem.h"

#include <QIcon>
#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <algorithm>
#include <memory>

class Control;
class IconicWindow;
class QMenuBar;
class QWidget;
class FormWindow;
class FormSurface;

constexpr int vbNormal = 0;     // WindowState: shown as designed
constexpr int vbMinimized = 1;  // WindowState: an icon on the desktop

class Form : public QObject, public DropTarget {
    Q_OBJECT

public:
    explicit Form(const FormDesign& design, QObject* parent = nullptr);
    ~Form() override;

    // The window itself, and the client area below its menu bar.
    [[nodiscard]] QWidget* hWnd() const;
    [[nodiscard]] QWidget* surface() const;
    [[nodiscard]] QMenuBar* menuBar() const { return menuBar_; }

    [[nodiscard]] QString caption() const;
    void setCaption(const QString& caption);
    [[nodiscard]] COLORREF backColor() const { return backColor_; }

    // The outer place and size, twips.
    [[nodiscard]] double left() const { return position_.x(); }
    [[nodiscard]] double top() const { return position_.y(); }
    [[nodiscard]] double width() const { return size_.width(); }
    [[nodiscard]] double height() const { return size_.height(); }
    void move(double left, double top);
    // Centres the window, the window manager's frame included, on the primary
    // monitor (the screen may span several), in the part of it the panels
    // leave free.
    void centreOnPrimaryMonitor();
    void setHeight(double height);
    // Grows the window, never below its design height, until its client
    // area is at least `height` twips high.
    void fitClientHeight(double height);
    // The client area, twips.
    [[nodiscard]] double scaleWidth() const;
    [[nodiscard]] double scaleHeight() const;

    void show();
    // Shows the form modal to `owner`'s window (to the whole program when
    // `owner` is null) and returns once the form is closed.
    void showModal(QWidget* owner);
    void close();
    // Minimized, the window gives way to its icon at the bottom left of the
    // screen: the form's icon with its caption under it. A double click on the
    // icon restores the window. Other states than these two change nothing.
    [[nodiscard]] int windowState() const;
    void setWindowState(int state);
    [[nodiscard]] QWidget* iconicWindow() const;
    // The design's icon in every size the design gives; null without one.
    [[nodiscard]] QIcon iconSizes() const { return iconSizes_; }
    [[nodiscard]] bool isUnloaded() const { return unloaded_; }

    // Straight lines on the kept surface, twips, drawWidth() pixels wide. The end is
    // given as a step from the start; without a start the line begins at the
    // current position. Either way the current position ends at the line's end.
    [[nodiscard]] int drawWidth() const { return drawWidth_; }
    void setDrawWidth(int pixels) { drawWidth_ = std::max(1, pixels); }
    void line(QPointF start, QPointF step, COLORREF colour);
    void line(QPointF step, COLORREF colour);
    [[nodiscard]] double currentX() const { return current_.x(); }
    [[nodiscard]] double currentY() const { return current_.y(); }
    // `text` in the form's font, twips.
    [[nodiscard]] double textWidth(const QString& text) const;
    [[nodiscard]] double textHeight(const QString& text) const;

    template <class T> [[nodiscard]] T& control(const QString& name) const
    {
        T* found = findChild<T*>(name, Qt::FindDirectChildrenOnly);
        Q_ASSERT_X(found, "Form::control", qPrintable(name));
        return *found;
    }
    [[nodiscard]] MenuArray& menuArray(const QString& name) const;
    [[nodiscard]] MenuItem& menuItem(const QString& name) const;

    void receiveDrop(Control* source, QPointF twips) override;

signals:
    // Whenever the window becomes the active window, so also when first shown.
    void activate();
    void queryUnload();
    void unload();
    void dragDrop(Control* source, double x, double y);
    // A click on the icon of the minimized form.
    void iconClicked();

private:
    friend class FormWindow;
    void closeRequested();
    void windowMinimized();
    void showWindow();
    void becomeDialog();
    void buildIcon(const FormDesign& design);
    void presentToWindowManager();
    void buildControls(const FormDesign& design);
    void buildMenus(const FormDesign& design);
    void applySize();
    [[nodiscard]] int menuBarHeight() const;

    std::unique_ptr<FormWindow> window_;
    std::unique_ptr<IconicWindow> iconic_;
    QIcon iconSizes_;  // the design's icon in every size it has; none without one
    FormSurface* surface_;
    QMenuBar* menuBar_;
    COLORREF backColor_;
    int drawWidth_;
    QPointF position_;
    QSizeF size_;
    double designHeight_;
    QPointF current_;
    int state_ = vbNormal;
    bool unloaded_ = false;
    bool hasMenus_ = false;
};
