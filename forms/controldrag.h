// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drag of one control with the mouse. While it runs an outline of the
// control follows the pointer and the control stays where it is; releasing the
// button raises exactly one drop on the control or form under the pointer,
// with the point in the receiver's twips.

#include <QPointF>

class Control;
class QWidget;

class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual void receiveDrop(Control* source, QPointF twips) = 0;
};

namespace ControlDrag {

void begin(Control* source);
// Ends the drag of `source`, if it runs, without a drop.
void cancel(Control* source);
[[nodiscard]] Control* source();
// The pointer moved (or the button went down) during the drag of `source`.
void follow(Control* source, QPointF globalPos);
// The button was released: the drop goes to whatever lies under `globalPos`.
void release(Control* source, QPointF globalPos);

// The outline while a drag runs; null otherwise.
[[nodiscard]] QWidget* outline();

// Windows that receive drops: every control's and every form's surface.
void registerTarget(QWidget* widget, DropTarget* target);
void unregisterTarget(QWidget* widget);

}  // namespace ControlDrag
