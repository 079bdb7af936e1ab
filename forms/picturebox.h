// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture box: a child window with its own inner scale in twips, a
// background colour, a picture drawn at its top-left corner and text printed
// on it as the old toolkit printed it. Printed text lies on a kept surface
// over the background and picture, so it stays while the box is hidden,
// covered or moved; cls() clears it. A click is a left-button press and
// release on the box.

#include "control.h"
#include "platform/syscolors.h"

#include <QFont>
#include <QImage>

class PictureBox : public Control {
    Q_OBJECT

public:
    PictureBox(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] COLORREF backColor() const { return backColor_; }
    // As in the old toolkit, a new back colour also clears what was printed.
    void setBackColor(COLORREF colour);
    [[nodiscard]] COLORREF foreColor() const { return foreColor_; }
    void setForeColor(COLORREF colour);
    [[nodiscard]] const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    void setBorder(bool border);
    [[nodiscard]] bool hasBorder() const { return border_; }
    // Sizes the box to its picture plus its border.
    void fitToPicture();

    // The inner area, twips.
    [[nodiscard]] double scaleWidth() const;
    [[nodiscard]] double scaleHeight() const;

    // Printing. Positions and sizes are twips of the inner area.
    void setFont(const QString& family, double points);
    [[nodiscard]] QFont font() const { return font_; }
    [[nodiscard]] double currentX() const { return current_.x(); }
    [[nodiscard]] double currentY() const { return current_.y(); }
    void setCurrentX(double x) { current_.setX(x); }
    void setCurrentY(double y) { current_.setY(y); }
    [[nodiscard]] double textWidth(const QString& text) const;   // the widest line
    [[nodiscard]] double textHeight(const QString& text) const;  // every line
    // Prints `text` at the current position, each line of it below the last,
    // and moves the current position to the start of the next line.
    void print(const QString& text);
    // Clears the printed text and puts the current position at (0, 0).
    void cls();
    // Printing always lands on the kept surface here; the setting is kept for
    // programs that read it back.
    [[nodiscard]] bool autoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(bool autoRedraw) { autoRedraw_ = autoRedraw; }
    // What has been printed, in pixels of the inner area (transparent elsewhere).
    [[nodiscard]] const QImage& printed() const { return printed_; }

    // The window that holds the controls placed inside the box.
    [[nodiscard]] QWidget* inside() const { return widget(); }

private:
    void paint(QWidget* window);
    void printLine(const QString& line);
    void ensurePrintedSize(QSize wanted);
    [[nodiscard]] int inset() const { return border_ ? 1 : 0; }

    COLORREF backColor_ = 0x00FFFFFF;
    COLORREF foreColor_ = 0x00000000;
    QImage picture_;
    QImage printed_;
    QFont font_;
    QPointF current_;
    bool border_ = false;
    bool autoRedraw_ = false;
    friend class PictureBoxWindow;
};
