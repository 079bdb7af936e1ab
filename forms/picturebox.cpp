#include "picturebox.h"

#include "color.h"
#include "controlwindow.h"
#include "screen.h"

#include <QPainter>

class PictureBoxWindow : public ControlWindow<QWidget> {
public:
    using ControlWindow::ControlWindow;

protected:
    void paintEvent(QPaintEvent*) override { static_cast<PictureBox*>(control)->paint(this); }
};

PictureBox::PictureBox(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new PictureBoxWindow(container), owner)
{
    auto* window = static_cast<PictureBoxWindow*>(widget());
    window->control = this;
    window->setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::setBackColor(COLORREF colour)
{
    backColor_ = colour;
    widget()->update();
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    widget()->update();
}

void PictureBox::setBorder(bool border)
{
    border_ = border;
    widget()->update();
}

double PictureBox::scaleWidth() const
{
    return width() - (border_ ? 2 * formTwipsPerPixel() : 0);
}

double PictureBox::scaleHeight() const
{
    return height() - (border_ ? 2 * formTwipsPerPixel() : 0);
}

void PictureBox::paint(QWidget* window)
{
    QPainter painter(window);
    painter.fillRect(window->rect(), toQColor(backColor_));
    const int inset = border_ ? 1 : 0;
    if (!picture_.isNull())
        painter.drawImage(QPoint(inset, inset), picture_);
    if (border_) {
        painter.setPen(Qt::black);
        painter.drawRect(window->rect().adjusted(0, 0, -1, -1));
    }
}
