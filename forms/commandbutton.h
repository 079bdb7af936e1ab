#pragma once
// A command button; "&" in its caption marks the access key. It is never the
// default or cancel button of its form unless told so.

#include "control.h"

class CommandButton : public Control {
    Q_OBJECT

public:
    CommandButton(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] QString caption() const;
    void setCaption(const QString& caption);
};
