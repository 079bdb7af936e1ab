// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line control: a one-pixel straight line in its colour between two points
// of its container, twips. It takes no mouse input; what lies under it gets it.

#include "control.h"
#include "platform/syscolors.h"

#include <QLineF>

class Line : public Control {
    Q_OBJECT

public:
    Line(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] QLineF ends() const { return ends_; }
    void setEnds(const QLineF& twips);
    [[nodiscard]] COLORREF borderColor() const { return colour_; }
    void setBorderColor(COLORREF colour);

private:
    void paint(QWidget* window) const;

    QLineF ends_;
    COLORREF colour_ = 0x00000000;
    friend class LineWindow;
};
