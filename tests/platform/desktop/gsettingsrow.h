// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GNOME, Cinnamon and MATE as the tests see them: their backgrounds in
// GSettings, kept by the real dconf service on the session bus and read back
// by the desktops' own tool, gsettings, a process of its own.

#include "platform/expected.h"

#include <QList>
#include <QString>
#include <QStringList>

class DesktopSession;

// Where one desktop keeps its background, as its own tool names it.
struct GSettingsBackground {
    QString name;  // as KELVO_DESKTOP names it
    QString schema;
    QString pictureKey;
    bool pictureIsUri;
    QStringList otherKeys;  // what else Kelvo sets there
};

[[nodiscard]] const QList<GSettingsBackground>& gsettingsBackgrounds();
[[nodiscard]] const GSettingsBackground& gsettingsBackground(const QString& name);

// The value as `gsettings get` prints it: GVariant text ('centered', 100).
[[nodiscard]] QString gsettingsGet(const GSettingsBackground& background, const QString& key);
// A string value without its quotes (none of Kelvo's values holds one).
[[nodiscard]] QString gsettingsText(const GSettingsBackground& background, const QString& key);
// The file the picture key names.
[[nodiscard]] QString gsettingsPicture(const GSettingsBackground& background);
// Kelvo's keys with their values, one "key value" a line.
[[nodiscard]] QString gsettingsKeys(const GSettingsBackground& background);

// Starts dconf in `session` and waits until it is on the bus.
[[nodiscard]] Result<> startDconf(DesktopSession& session);
