// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wlroots compositors as the tests see them: the suite's headless sway,
// whose configuration starts no background of its own, standing for wayfire,
// labwc, river and Hyprland, which draw none either.

#include "platform/desktop/swayrow.h"

#include <QByteArray>
#include <QString>

#include <optional>

// While it lives, this process runs as sway's user with that user's
// XDG_RUNTIME_DIR, where Kelvo records the swaybg processes it starts.
class AsWlrootsUser {
public:
    explicit AsWlrootsUser(const SwaySession& sway);
    ~AsWlrootsUser();
    AsWlrootsUser(const AsWlrootsUser&) = delete;
    AsWlrootsUser& operator=(const AsWlrootsUser&) = delete;

private:
    std::optional<QByteArray> runtimeDir_;  // what it was, to put back
    AsSwayUser asSwayUser_;
};
