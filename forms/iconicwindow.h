// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop icon that stands for a minimized form: the form's icon with its
// caption under it, at the bottom left of the screen. A click reports
// clicked(), a double click doubleClicked(); the left button drags it about.

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// The form icon from an image file or resource path (32 x 32 pixels); a plain
// window glyph when `path` is empty or names nothing that loads.
[[nodiscard]] QPixmap loadFormIcon(const QString& path);

class IconicWindow : public QWidget {
    Q_OBJECT

public:
    IconicWindow();

    void setIcon(const QPixmap& icon);
    void setCaption(const QString& caption);
    [[nodiscard]] QString caption() const { return caption_; }
    // The caption as shown under the icon: wrapped, at most two lines, the
    // second elided when the caption is longer.
    [[nodiscard]] QStringList captionLines() const { return lines_; }
    // Where the icon itself is drawn, and the caption box under it.
    [[nodiscard]] QRect iconRect() const { return iconRect_; }
    [[nodiscard]] QRect captionRect() const { return captionRect_; }

    // Shows the icon at the bottom left of the screen, or where the user last
    // dragged it.
    void showAtItsPlace();

signals:
    void clicked();
    void doubleClicked();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void relayout();
    void placeAtCorner();

    QPixmap icon_;
    QString caption_;
    QStringList lines_;
    QRect iconRect_;
    QRect captionRect_;
    QColor desktop_;
    QColor captionBack_;
    QColor captionText_;
    // The press being followed: where it grabbed the icon, whether it moved
    // it, whether it was the second press of a double click.
    bool pressed_ = false;
    bool dragging_ = false;
    bool doubleClicked_ = false;
    QPoint pressAt_;
    QPoint grip_;
    bool movedByUser_ = false;
};
