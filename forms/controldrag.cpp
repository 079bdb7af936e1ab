// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controldrag.h"

#include "control.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace {

// A frame as big as the dragged control, on top of everything, that neither
// takes the mouse nor the focus.
class DragOutline : public QWidget {
public:
    explicit DragOutline(QSize size)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("DragOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        resize(size.expandedTo(QSize(1, 1)));
        const QRegion whole(rect());
        setMask(whole.subtracted(QRegion(rect().adjusted(border, border, -border, -border))));
    }

protected:
    // Black outside, white inside: visible on any desktop colour.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    static constexpr int border = 2;
};

struct DragState {
    QPointer<Control> source;
    bool anchored = false;
    QPointF grip;  // pointer offset from the control's top-left, pixels
    std::unique_ptr<DragOutline> outline;
};

DragState& state()
{
    static DragState drag;
    return drag;
}

QHash<QWidget*, DropTarget*>& targets()
{
    static QHash<QWidget*, DropTarget*> registered;
    return registered;
}

void end()
{
    DragState& drag = state();
    drag.outline.reset();
    drag.source = nullptr;
    drag.anchored = false;
}

// The nearest window at `globalPos` that takes drops, and the target itself.
std::pair<QWidget*, DropTarget*> targetAt(QPointF globalPos)
{
    for (QWidget* widget = QApplication::widgetAt(globalPos.toPoint()); widget; widget = widget->parentWidget()) {
        if (DropTarget* target = targets().value(widget))
            return {widget, target};
        if (widget->isWindow())
            break;
    }
    return {nullptr, nullptr};
}

}  // namespace

namespace ControlDrag {

void begin(Control* source)
{
    end();
    state().source = source;
}

void cancel(Control* source)
{
    if (state().source == source)
        end();
}

Control* source()
{
    return state().source;
}

void follow(Control* source, QPointF globalPos)
{
    DragState& drag = state();
    if (!source || drag.source != source)
        return;
    QWidget* widget = source->widget();
    if (!drag.anchored) {
        drag.grip = globalPos - widget->mapToGlobal(QPointF(0, 0));
        drag.outline = std::make_unique<DragOutline>(widget->size());
        drag.anchored = true;
    }
    drag.outline->move((globalPos - drag.grip).toPoint());
    drag.outline->show();
}

void release(Control* source, QPointF globalPos)
{
    if (!source || state().source != source)
        return;
    end();  // the outline must be gone before asking what lies under the pointer
    const auto [widget, target] = targetAt(globalPos);
    if (!target)
        return;
    target->receiveDrop(source, pixelsToTwips(widget->mapFromGlobal(globalPos)));
}

QWidget* outline()
{
    return state().outline.get();
}

void registerTarget(QWidget* widget, DropTarget* target)
{
    targets().insert(widget, target);
}

void unregisterTarget(QWidget* widget)
{
    targets().remove(widget);
}

}  // namespace ControlDrag
