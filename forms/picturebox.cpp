// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturebox.h"

#include "color.h"
#include "controlwindow.h"
#include "label.h"
#include "screen.h"
#include "windowing/windowclass.h"

#include <QFontMetricsF>
#include <QPainter>

class PictureBoxWindow : public ControlWindow<QWidget> {
public:
    using ControlWindow::ControlWindow;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (box())
            box()->paint(this);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (box())
            box()->ensurePrintedSize(size());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        clickPending_ = event->button() == Qt::LeftButton;
        ControlWindow::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool clicked =
            clickPending_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        clickPending_ = false;
        ControlWindow::mouseReleaseEvent(event);
        if (clicked && box())
            box()->handleClick();
    }

private:
    [[nodiscard]] PictureBox* box() const { return static_cast<PictureBox*>(control.data()); }
    bool clickPending_ = false;
};

namespace {

QStringList linesOf(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

}  // namespace

PictureBox::PictureBox(const QString& name, QWidget* container, QObject* owner)
    : Control(name, new PictureBoxWindow(container), owner), font_(widget()->font())
{
    auto* window = static_cast<PictureBoxWindow*>(widget());
    window->control = this;
    // Every picture box shares one class cursor, as on the old desktop.
    RegisterWindowClass(window, QStringLiteral("PictureBox"));
    window->setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::setBackColor(COLORREF colour)
{
    backColor_ = colour;
    cls();
}

void PictureBox::setForeColor(COLORREF colour)
{
    foreColor_ = colour;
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

void PictureBox::fitToPicture()
{
    const double pixel = formTwipsPerPixel();
    setWidth((picture_.width() + 2 * inset()) * pixel);
    setHeight((picture_.height() + 2 * inset()) * pixel);
}

double PictureBox::scaleWidth() const
{
    return width() - 2 * inset() * formTwipsPerPixel();
}

double PictureBox::scaleHeight() const
{
    return height() - 2 * inset() * formTwipsPerPixel();
}

void PictureBox::setFont(const QString& family, double points)
{
    font_ = fontFor(family, points);
}

double PictureBox::textWidth(const QString& text) const
{
    const QFontMetricsF metrics(font_);
    double widest = 0;
    for (const QString& line : linesOf(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest * formTwipsPerPixel();
}

double PictureBox::textHeight(const QString& text) const
{
    return double(linesOf(text).size()) * QFontMetricsF(font_).height() * formTwipsPerPixel();
}

void PictureBox::print(const QString& text)
{
    for (const QString& line : linesOf(text))
        printLine(line);
}

void PictureBox::printLine(const QString& line)
{
    const QFontMetricsF metrics(font_);
    const double pixel = formTwipsPerPixel();
    const QPointF at(current_.x() / pixel, current_.y() / pixel);
    ensurePrintedSize(QSize(int(at.x() + metrics.horizontalAdvance(line)) + 1, int(at.y() + metrics.height()) + 1));
    QPainter painter(&printed_);
    painter.setFont(font_);
    painter.setPen(toQColor(foreColor_));
    painter.drawText(at + QPointF(0, metrics.ascent()), line);
    current_ = QPointF(0, current_.y() + metrics.height() * pixel);
    widget()->update();
}

void PictureBox::cls()
{
    printed_.fill(Qt::transparent);
    current_ = QPointF();
    widget()->update();
}

// Only grows, so that text printed beyond the box shows once the box grows.
void PictureBox::ensurePrintedSize(QSize wanted)
{
    const QSize size = printed_.size().expandedTo(wanted).boundedTo(QSize(16384, 16384));
    if (size == printed_.size())
        return;
    QImage grown(size, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    QPainter(&grown).drawImage(0, 0, printed_);
    printed_ = grown;
}

void PictureBox::paint(QWidget* window)
{
    QPainter painter(window);
    painter.fillRect(window->rect(), toQColor(backColor_));
    const QPoint inside(inset(), inset());
    if (!picture_.isNull())
        painter.drawImage(inside, picture_);
    if (!printed_.isNull())
        painter.drawImage(inside, printed_);
    if (border_) {
        painter.setPen(Qt::black);
        painter.drawRect(window->rect().adjusted(0, 0, -1, -1));
    }
}
