// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A control on a form: its place and size in twips, kept exactly as given
// (only its window snaps to pixels), its mouse and drop events, and the
// control drag. Mouse buttons and shift states are bit masks as the toolkit
// reports them.

#include "controldrag.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;

// Key codes of the keys the program reads, as the toolkit numbers them.
constexpr int vbKeyLeft = 37;
constexpr int vbKeyUp = 38;
constexpr int vbKeyRight = 39;
constexpr int vbKeyDown = 40;

constexpr int vbCancel = 0;     // Drag: end a drag without a drop
constexpr int vbBeginDrag = 1;  // Drag: start dragging the control

class Control : public QObject, public DropTarget {
    Q_OBJECT

public:
    ~Control() override;

    [[nodiscard]] QString name() const { return objectName(); }
    [[nodiscard]] double left() const { return rect_.left(); }
    [[nodiscard]] double top() const { return rect_.top(); }
    [[nodiscard]] double width() const { return rect_.width(); }
    [[nodiscard]] double height() const { return rect_.height(); }
    [[nodiscard]] QRectF geometry() const { return rect_; }
    void setLeft(double left);
    void setTop(double top);
    void setWidth(double width);
    void setHeight(double height);
    void move(const QRectF& twips);

    [[nodiscard]] bool isVisible() const { return visible_; }
    void setVisible(bool visible);

    // Starts (vbBeginDrag) or cancels (vbCancel) the drag of this control.
    void drag(int action);

    // The control's window; a control without a window of its own still has one here.
    [[nodiscard]] QWidget* widget() const { return widget_; }

    // What the control's window reports; called by the forms layer's windows.
    void handleMousePress(QMouseEvent* event);
    void handleMouseMove(QMouseEvent* event);
    void handleMouseRelease(QMouseEvent* event);
    void handleDoubleClick();
    void handleClick();
    // Every press, a held key's repeats included.
    void handleKeyPress(QKeyEvent* event);
    void handleFocus(bool gained);
    void receiveDrop(Control* source, QPointF twips) override;

signals:
    void mouseDown(int button, int shift, double x, double y);  // x, y: twips inside the control
    void click();
    void dblClick();
    void dragDrop(Control* source, double x, double y);  // x, y: twips inside the control
    void keyDown(int keyCode, int shift);                // keyCode: vbKey..., 0 for other keys
    void gotFocus();
    void lostFocus();

protected:
    Control(const QString& name, QWidget* widget, QObject* owner);

private:
    void applyGeometry();

    QPointer<QWidget> widget_;
    QRectF rect_;
    bool visible_ = true;
};

// Mouse buttons and shift keys of `event` as the toolkit's bit masks.
[[nodiscard]] int buttonMask(Qt::MouseButtons buttons);
[[nodiscard]] int shiftMask(Qt::KeyboardModifiers modifiers);

// A point of `widget` in pixels as twips of its own area.
[[nodiscard]] QPointF pixelsToTwips(QPointF pixels);
