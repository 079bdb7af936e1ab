// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image.h"

#include "controlwindow.h"
#include "picturebox.h"
#include "platform/lasterror.h"

#include <QPaintEvent>
#include <QPainter>

class ImageWindow : public ControlWindow<QWidget> {
public:
    using ControlWindow::ControlWindow;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (control)
            static_cast<Image*>(control.data())->paint(this, event->rect());
    }
};

Image::Image(const QString& name, PictureBox& container, QObject* owner)
    : Control(name, new ImageWindow(container.inside()), owner)
{
    static_cast<ImageWindow*>(widget())->control = this;
}

bool Image::setPicture(const Picture& picture)
{
    picture_ = picture;
    rendered_ = QImage();
    renderedPart_ = QRect();
    widget()->update();
    // A part wholly outside the box still proves the picture decodes.
    const QRect inside = partInsideBox();
    const bool rendered = picture_.isNull() || render(inside.isEmpty() ? QRect(0, 0, 1, 1) : inside);
    SetLastErrorText(rendered ? QString() : whyNotRendered());
    if (!rendered)
        picture_ = Picture();
    return rendered;
}

void Image::setFocusMark(bool shown)
{
    focusMark_ = shown;
    widget()->update();
}

QRect Image::partInsideBox() const
{
    const QWidget* window = widget();
    const QRect box = window->parentWidget()->rect().translated(-window->pos());
    return window->rect() & box;
}

bool Image::render(QRect needed)
{
    const QSize size = widget()->size();
    if (size.isEmpty())
        return false;
    rendered_ = picture_.render(size, needed);
    renderedPart_ = rendered_.isNull() ? QRect() : needed & QRect(QPoint(0, 0), size);
    renderedSize_ = size;
    return !rendered_.isNull();
}

QString Image::whyNotRendered() const
{
    const QSize size = widget()->size();
    if (size.isEmpty())
        return QStringLiteral("Cannot draw the picture at %1 x %2 pixels").arg(size.width()).arg(size.height());
    return picture_.errorString();
}

void Image::paint(QWidget* window, QRect needed)
{
    if (picture_.isNull())
        return;
    if (renderedSize_ != window->size() || !renderedPart_.contains(needed))
        render(partInsideBox() | needed);
    QPainter painter(window);
    if (!rendered_.isNull())
        painter.drawImage(renderedPart_.topLeft(), rendered_);
    if (focusMark_)
        drawFocusMark(painter, window->rect());
}

// Black and white dots, so that the mark shows on any picture.
void Image::drawFocusMark(QPainter& painter, QRect outline)
{
    const QRect edge = outline.adjusted(0, 0, -1, -1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(edge);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(edge);
}
