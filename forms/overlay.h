// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An overlay: a drawing laid over its container and every control in it, a
// picture drawn over what lies beneath and a region whose pixels it inverts.
// It takes no mouse input; what lies under it gets it.

#include "control.h"

#include <QImage>
#include <QRegion>

class Overlay : public Control {
    Q_OBJECT

public:
    Overlay(const QString& name, QWidget* container, QObject* owner);

    // Both in pixels of the container, from its top-left corner; with neither
    // the overlay hides.
    void setDrawing(const QImage& picture, const QRegion& inverted);
    [[nodiscard]] const QImage& picture() const { return picture_; }
    [[nodiscard]] const QRegion& inverted() const { return inverted_; }

private:
    void paint(QWidget* window) const;

    QImage picture_;
    QRegion inverted_;
    friend class OverlayWindow;
};
