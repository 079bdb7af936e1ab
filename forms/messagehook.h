// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message-hook control: it watches the messages of one window (its
// target) and raises message() for each of the kinds it intercepts, before
// the window acts on them. The message then goes on to the window as usual,
// unless passing on is switched off.

#include "windowing/systemmenu.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

class MessageHook : public QObject, private WindowMessageHook {
    Q_OBJECT

public:
    MessageHook(const QString& name, QObject* parent);
    ~MessageHook() override;

    // The window watched; nullptr watches none.
    void setHwndHook(QWidget* window);
    [[nodiscard]] QWidget* hwndHook() const { return target_; }
    // Whether messages numbered `message` are intercepted.
    void setMessage(int message, bool intercept);
    [[nodiscard]] bool isIntercepting(int message) const { return messages_.contains(message); }
    // Off, intercepted messages stop at the handler and never reach the window.
    void setPassOn(bool passOn) { passOn_ = passOn; }
    [[nodiscard]] bool passOn() const { return passOn_; }

signals:
    void message(int msg, int wParam);

private:
    bool windowMessage(int msg, int wParam) override;

    QPointer<QWidget> target_;
    QSet<int> messages_;
    bool passOn_ = true;
};
