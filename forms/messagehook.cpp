// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagehook.h"

#include <QWidget>

MessageHook::MessageHook(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

MessageHook::~MessageHook()
{
    setHwndHook(nullptr);
}

void MessageHook::setHwndHook(QWidget* window)
{
    if (target_)
        removeWindowMessageHook(target_, this);
    target_ = window;
    if (target_)
        installWindowMessageHook(target_, this);
}

void MessageHook::setMessage(int message, bool intercept)
{
    if (intercept)
        messages_.insert(message);
    else
        messages_.remove(message);
}

// Whether the message goes on is settled before the handler runs: the handler
// may close the form and take this control with it.
bool MessageHook::windowMessage(int msg, int wParam)
{
    if (!messages_.contains(msg))
        return false;
    const bool keep = !passOn_;
    emit message(msg, wParam);
    return keep;
}
