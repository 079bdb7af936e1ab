// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer control: while enabled, raises its event every interval.

#include <QObject>
#include <QTimer>

class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(QObject* owner = nullptr);

    [[nodiscard]] int interval() const { return timer_.interval(); }
    void setInterval(int milliseconds);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

signals:
    void timer();

private:
    void restart();

    QTimer timer_;
    bool enabled_ = true;
};
