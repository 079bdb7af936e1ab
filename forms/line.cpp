// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"

#include "color.h"
#include "screen.h"

#include <QPainter>
#include <QWidget>

class LineWindow : public QWidget {
public:
    LineWindow(QWidget* container, const Line* line) : QWidget(container), line_(line)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { line_->paint(this); }

private:
    const Line* line_;
};

Line::Line(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new LineWindow(container, this), owner)
{
}

// The window spans the line's pixels, its end pixel included.
void Line::setEnds(const QLineF& twips)
{
    ends_ = twips;
    const double pixel = formTwipsPerPixel();
    const QRectF bounds = QRectF(twips.p1(), twips.p2()).normalized();
    move(bounds.adjusted(0, 0, pixel, pixel));
}

void Line::setBorderColor(COLORREF colour)
{
    colour_ = colour;
    widget()->update();
}

void Line::paint(QWidget* window) const
{
    const QPoint origin(twipsToPixels(std::min(ends_.x1(), ends_.x2())),
                        twipsToPixels(std::min(ends_.y1(), ends_.y2())));
    const QPoint from = QPoint(twipsToPixels(ends_.x1()), twipsToPixels(ends_.y1())) - origin;
    const QPoint to = QPoint(twipsToPixels(ends_.x2()), twipsToPixels(ends_.y2())) - origin;
    QPainter painter(window);
    painter.setPen(QPen(toQColor(colour_), 0));
    // Through the pixels' centres: at a fractional scale a line on their
    // edges falls between the device pixels the window covers.
    const QPointF centre(0.5, 0.5);
    painter.drawLine(QPointF(from) + centre, QPointF(to) + centre);
}
