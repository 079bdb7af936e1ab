// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay.h"

#include "screen.h"

#include <QPainter>
#include <QWidget>

class OverlayWindow : public QWidget {
public:
    OverlayWindow(QWidget* container, const Overlay* overlay) : QWidget(container), overlay_(overlay)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { overlay_->paint(this); }

private:
    const Overlay* overlay_;
};

Overlay::Overlay(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new OverlayWindow(container, this), owner)
{
    setVisible(false);
}

// The overlay spans its container and lies above every control in it.
void Overlay::setDrawing(const QImage& picture, const QRegion& inverted)
{
    picture_ = picture;
    inverted_ = inverted;
    const QWidget* container = widget()->parentWidget();
    const double pixel = formTwipsPerPixel();
    move(QRectF(0, 0, container->width() * pixel, container->height() * pixel));
    widget()->raise();
    setVisible(!picture_.isNull() || !inverted_.isEmpty());
    widget()->update();
}

// Inverting is a difference from white: each pixel beneath, turned over.
void Overlay::paint(QWidget* window) const
{
    QPainter painter(window);
    if (!picture_.isNull())
        painter.drawImage(0, 0, picture_);
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    for (const QRect& part : inverted_)
        painter.fillRect(part, Qt::white);
}
