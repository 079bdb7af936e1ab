// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "iconicwindow.h"

#include "color.h"
#include "windowing/x11windowframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>

namespace {

constexpr int iconSize = 32;
constexpr int boxWidth = 76;        // the icon's cell: room for a short caption line
constexpr int margin = 2;           // around the icon and the caption
constexpr int cornerGap = 4;        // from the corner of the screen
constexpr int captionPad = 2;       // left and right of the caption text
constexpr int maxCaptionLines = 2;  // a longer caption is elided on the second line

// A white window with a blue title bar: stands in for a form without an icon.
QPixmap windowGlyph()
{
    QPixmap glyph(iconSize, iconSize);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    const QRect frame(2, 4, 28, 24);
    painter.fillRect(frame, Qt::white);
    painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 6)), QColor(0, 0, 128));
    painter.setPen(Qt::black);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.drawLine(frame.left(), frame.top() + 6, frame.right(), frame.top() + 6);
    return glyph;
}

// `caption` broken into lines at most `width` pixels wide, at word boundaries
// where it can (a long file name breaks anywhere); what does not fit on the
// last line allowed is elided.
QStringList wrapCaption(const QString& caption, const QFont& font, int width)
{
    QString text = caption;
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (text.trimmed().isEmpty())
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    int end = 0;
    layout.beginLayout();
    while (lines.size() < maxCaptionLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        end = line.textStart() + line.textLength();
        lines << text.mid(lastStart, line.textLength()).trimmed();
    }
    layout.endLayout();
    if (end < text.size())
        lines.last() = QFontMetrics(font).elidedText(text.mid(lastStart).trimmed(), Qt::ElideRight, width);
    return lines;
}

QColor systemColour(int index)
{
    return toQColor(GetSysColor(index));
}

}  // namespace

QPixmap loadFormIcon(const QString& path)
{
    QPixmap icon;
    if (!path.isEmpty())
        icon.load(path);
    if (icon.isNull())
        return windowGlyph();
    if (icon.width() > iconSize || icon.height() > iconSize)
        icon = icon.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return icon;
}

IconicWindow::IconicWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint), icon_(windowGlyph())
{
    relayout();
}

void IconicWindow::setIcon(const QPixmap& icon)
{
    icon_ = icon;
    update();
}

void IconicWindow::setCaption(const QString& caption)
{
    caption_ = caption;
    setWindowTitle(caption);
    relayout();
}

void IconicWindow::showAtItsPlace()
{
    // Read as the icon appears, so that it shows the desktop's scheme of the moment.
    desktop_ = systemColour(COLOR_BACKGROUND);
    captionBack_ = systemColour(COLOR_ACTIVECAPTION);
    captionText_ = systemColour(COLOR_CAPTIONTEXT);
    if (!movedByUser_)
        placeAtCorner();
    // The icon is the minimized window itself, not a task of its own.
    keepOutOfTaskbar(this);
    show();
}

// The icon centred at the top, the caption in a box as wide as its longest
// line under it; the window is shaped to those two so the desktop shows around them.
void IconicWindow::relayout()
{
    const QFontMetrics metrics(font());
    lines_ = wrapCaption(caption_, font(), boxWidth - 2 * captionPad);
    int textWidth = 0;
    for (const QString& line : std::as_const(lines_))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    iconRect_ = QRect((boxWidth - iconSize) / 2, margin, iconSize, iconSize);
    captionRect_ = QRect();
    if (!lines_.isEmpty()) {
        const int width = std::min(boxWidth, textWidth + 2 * captionPad);
        captionRect_ = QRect((boxWidth - width) / 2, iconRect_.bottom() + 1 + margin, width,
                             int(lines_.size()) * metrics.height() + 2);
    }
    const int bottom = captionRect_.isNull() ? iconRect_.bottom() : captionRect_.bottom();
    setFixedSize(boxWidth, bottom + 1 + margin);
    setMask(QRegion(iconRect_) + QRegion(captionRect_));
    update();
    if (isVisible() && !movedByUser_)
        placeAtCorner();
}

void IconicWindow::placeAtCorner()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.left() + cornerGap, area.bottom() + 1 - cornerGap - height());
}

void IconicWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), desktop_);
    QRect iconPlace(QPoint(), icon_.deviceIndependentSize().toSize());
    iconPlace.moveCenter(iconRect_.center());
    painter.drawPixmap(iconPlace.topLeft(), icon_);
    if (lines_.isEmpty())
        return;
    painter.fillRect(captionRect_, captionBack_);
    painter.setPen(captionText_);
    const int lineHeight = painter.fontMetrics().height();
    QRect line(captionRect_.left(), captionRect_.top() + 1, captionRect_.width(), lineHeight);
    for (const QString& text : std::as_const(lines_)) {
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, text);
        line.translate(0, lineHeight);
    }
}

void IconicWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    doubleClicked_ = false;
    pressAt_ = event->globalPosition().toPoint();
    // Where the icon really is: Qt may not have heard where a window
    // manager put it.
    grip_ = pressAt_ - windowFrameOnScreen(this).value_or(frameGeometry()).topLeft();
}

void IconicWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->globalPosition().toPoint();
    if (!dragging_ && (at - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    movedByUser_ = true;
    move(at - grip_);
}

// A click counts when the button comes up without having dragged the icon;
// the release that ends a double click is no click of its own.
void IconicWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (!dragging_ && !doubleClicked_)
        emit clicked();
}

void IconicWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    doubleClicked_ = true;
    emit doubleClicked();
}

// The icon never just goes away: that would leave its form without a way back.
void IconicWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    emit closeRequested();
}
