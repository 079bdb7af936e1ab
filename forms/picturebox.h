#pragma once
// A picture box: a child window with its own inner scale in twips, a
// background colour and a picture drawn at its top-left corner.

#include "control.h"
#include "platform/syscolors.h"

#include <QImage>

class PictureBox : public Control {
    Q_OBJECT

public:
    PictureBox(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] COLORREF backColor() const { return backColor_; }
    void setBackColor(COLORREF colour);
    [[nodiscard]] const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    void setBorder(bool border);

    // The inner area, twips.
    [[nodiscard]] double scaleWidth() const;
    [[nodiscard]] double scaleHeight() const;

    // The window that holds the controls placed inside the box.
    [[nodiscard]] QWidget* inside() const { return widget(); }

private:
    void paint(QWidget* window);

    COLORREF backColor_ = 0x00FFFFFF;
    QImage picture_;
    bool border_ = false;
    friend class PictureBoxWindow;
};
