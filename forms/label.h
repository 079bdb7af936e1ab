#pragma once
// A label: plain text on a transparent background. With auto size its height
// follows its text while its width stays as set.

#include "control.h"

#include <QFont>

class Label : public Control {
    Q_OBJECT

public:
    Label(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] QString caption() const;
    void setCaption(const QString& caption);
    void setAutoSize(bool autoSize);
    // A face the display lacks is replaced: a fixed-pitch one by the
    // system's monospace face, any other by the default face.
    void setFont(const QString& family, double points);

private:
    void fitHeight();

    bool autoSize_ = false;
};

[[nodiscard]] QFont fontFor(const QString& family, double points);
