// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a test's action at the moment a desktop has been given the pictures
// and before its setting is read back: the desktop ended mid-apply.

#include "platform/desktop/picturefiledesktop.h"

#include <QStringList>

#include <functional>
#include <utility>

class ReadBackHook : public DesktopReadBackObserver {
public:
    explicit ReadBackHook(std::function<void()> action) : action_(std::move(action))
    {
        setDesktopReadBackObserver(this);
    }
    ~ReadBackHook() override { setDesktopReadBackObserver(nullptr); }
    ReadBackHook(const ReadBackHook&) = delete;
    ReadBackHook& operator=(const ReadBackHook&) = delete;

    void beforeReadBack(const QString& desktop) override
    {
        told.append(desktop);
        action_();
    }

    QStringList told;  // the desktops that were about to be read back

private:
    std::function<void()> action_;
};
