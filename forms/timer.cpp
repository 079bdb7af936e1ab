// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer.h"

Timer::Timer(QObject* owner) : QObject(owner)
{
    connect(&timer_, &QTimer::timeout, this, &Timer::timer);
}

void Timer::setInterval(int milliseconds)
{
    timer_.setInterval(milliseconds);
    restart();
}

void Timer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    restart();
}

// An interval of 0 stops the timer, as does disabling it.
void Timer::restart()
{
    if (enabled_ && timer_.interval() > 0)
        timer_.start();
    else
        timer_.stop();
}
