// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An image holder inside a picture box: draws its picture stretched to its
// own size and is placed in the box's inner twips. Only the part of it that
// lies inside the box is ever decoded.

#include "control.h"
#include "picture.h"

#include <QImage>

class PictureBox;
class QPainter;

class Image : public Control {
    Q_OBJECT

public:
    Image(const QString& name, PictureBox& container, QObject* owner);

    [[nodiscard]] const Picture& picture() const { return picture_; }
    // Takes `picture` and decodes the part of it inside the box at once, so a
    // picture that cannot be decoded is refused here (false) rather than
    // drawn blank (GetLastErrorText then says why). A null picture clears
    // the image.
    bool setPicture(const Picture& picture);

    // A dotted focus rectangle on the image's outline, for the box that has
    // the keyboard focus on the image's behalf.
    [[nodiscard]] bool hasFocusMark() const { return focusMark_; }
    void setFocusMark(bool shown);

    // What has been decoded for drawing: that part of the image, image pixels.
    [[nodiscard]] QRect renderedPart() const { return renderedPart_; }
    [[nodiscard]] const QImage& rendered() const { return rendered_; }
    // The size the image had when that part was decoded, image pixels.
    [[nodiscard]] QSize renderedSize() const { return renderedSize_; }

private:
    [[nodiscard]] QRect partInsideBox() const;
    bool render(QRect needed);
    [[nodiscard]] QString whyNotRendered() const;
    void paint(QWidget* window, QRect needed);
    static void drawFocusMark(QPainter& painter, QRect outline);

    Picture picture_;
    QImage rendered_;
    QRect renderedPart_;
    QSize renderedSize_;
    bool focusMark_ = false;
    friend class ImageWindow;
};
