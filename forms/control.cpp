// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "control.h"

#include "controldrag.h"
#include "screen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// Keeps a control's place in twips and turns what its window reports into signals. Geometry
// setters funnel through move(), which stores the exact rectangle before snapping the window to
// pixels. Mouse events feed both the signals and ControlDrag, whose table of drop targets holds
// the window from construction until window or control goes. The destroyed handler captures the
// raw pointer because widget_ is already null when that signal arrives.
Control::Control(const QString& name, QWidget* widget, QObject* owner) : QObject(owner), widget_(widget)
{
    setObjectName(name);
    widget_->setObjectName(name);
    ControlDrag::registerTarget(widget, this);
    connect(widget, &QObject::destroyed, this, [widget] { ControlDrag::unregisterTarget(widget); });
}

Control::~Control()
{
    ControlDrag::cancel(this);  // a control going away ends its drag
    if (widget_)
        ControlDrag::unregisterTarget(widget_);
}

void Control::setLeft(double left)
{
    // The width is passed on unchanged, so the right edge moves too; QRectF's own setLeft would
    // resize instead.
    move(QRectF(left, rect_.top(), rect_.width(), rect_.height()));
}

void Control::setTop(double top)
{
    move(QRectF(rect_.left(), top, rect_.width(), rect_.height()));
}

void Control::setWidth(double width)
{
    move(QRectF(rect_.left(), rect_.top(), width, rect_.height()));
}

void Control::setHeight(double height)
{
    move(QRectF(rect_.left(), rect_.top(), rect_.width(), height));
}

void Control::move(const QRectF& twips)
{
    rect_ = twips;
    applyGeometry();
}

// Edges snap separately, so that controls that touch in twips touch on screen.
void Control::applyGeometry()
{
    const int x = twipsToPixels(rect_.left());
    const int y = twipsToPixels(rect_.top());
    // Width is the gap between snapped edges: edges at pixels 10 and 31 give 21. A negative width
    // shows as 0, though rect_ keeps it.
    const int w = std::max(0, twipsToPixels(rect_.right()) - x);
    const int h = std::max(0, twipsToPixels(rect_.bottom()) - y);
    widget_->setGeometry(x, y, w, h);
}

void Control::setVisible(bool visible)
{
    // Remembered separately, since Qt calls a widget invisible while its parent is hidden.
    visible_ = visible;
    widget_->setVisible(visible);
}

void Control::drag(int action)
{
    if (action == vbBeginDrag)
        ControlDrag::begin(this);
    else if (action == vbCancel)
        ControlDrag::cancel(this);
}

void Control::handleMousePress(QMouseEvent* event)
{
    const QPointF at = pixelsToTwips(event->position());
    emit mouseDown(buttonMask(event->buttons()), shiftMask(event->modifiers()), at.x(), at.y());
    // Follows the signal so that a drag begun in a mouseDown handler takes its grip from this
    // press.
    ControlDrag::follow(this, event->globalPosition());
}

void Control::handleMouseMove(QMouseEvent* event)
{
    ControlDrag::follow(this, event->globalPosition());
}

void Control::handleMouseRelease(QMouseEvent* event)
{
    // buttons() leaves out the one just released, so the drop waits until the last held button is
    // up.
    if (event->buttons() == Qt::NoButton)
        ControlDrag::release(this, event->globalPosition());
}

void Control::handleDoubleClick()
{
    emit dblClick();
}

void Control::handleClick()
{
    emit click();
}

namespace {

int keyCodeOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return vbKeyLeft;
    case Qt::Key_Up:
        return vbKeyUp;
    case Qt::Key_Right:
        return vbKeyRight;
    case Qt::Key_Down:
        return vbKeyDown;
    }
    return 0;
}

}  // namespace

void Control::handleKeyPress(QKeyEvent* event)
{
    emit keyDown(keyCodeOf(event->key()), shiftMask(event->modifiers()));
}

void Control::handleFocus(bool gained)
{
    if (gained)
        emit gotFocus();
    else
        emit lostFocus();
}

void Control::receiveDrop(Control* source, QPointF twips)
{
    // The source can be this very control, when it is dropped on itself.
    emit dragDrop(source, twips.x(), twips.y());
}

int buttonMask(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? vbLeftButton : 0) | (buttons & Qt::RightButton ? vbRightButton : 0) |
           (buttons & Qt::MiddleButton ? vbMiddleButton : 0);
}

int shiftMask(Qt::KeyboardModifiers modifiers)
{
    // Shift with Ctrl gives 1 | 2 = 3; other modifiers are ignored.
    return (modifiers & Qt::ShiftModifier ? vbShiftMask : 0) | (modifiers & Qt::ControlModifier ? vbCtrlMask : 0) |
           (modifiers & Qt::AltModifier ? vbAltMask : 0);
}

QPointF pixelsToTwips(QPointF pixels)
{
    return pixels * formTwipsPerPixel();
}
