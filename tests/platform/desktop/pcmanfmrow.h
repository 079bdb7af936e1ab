// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LXQt's pcmanfm-qt and LXDE's pcmanfm as the tests see them: each started
// under openbox on the suite's own display and session bus. Neither can be
// asked what it shows, so the screen's pixels are the reader.

#include "platform/expected.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

class DesktopSession;

struct PcmanfmDesktop {
    QByteArray kelvoName;  // KELVO_DESKTOP
    QByteArray session;    // XDG_CURRENT_DESKTOP
    QString program;
    QStringList arguments;
    QByteArray windowClass;
};

Q_DECLARE_METATYPE(PcmanfmDesktop)

[[nodiscard]] const PcmanfmDesktop& lxqtDesktop();
[[nodiscard]] const PcmanfmDesktop& lxdeDesktop();

// openbox, then the desktop, in `session`; the desktop's pid once its
// window is up.
[[nodiscard]] Result<qint64> startPcmanfm(DesktopSession& session, const PcmanfmDesktop& desktop);
// The desktop alone, as a login starts it under a running window manager.
[[nodiscard]] Result<qint64> startPcmanfmDesktop(DesktopSession& session, const PcmanfmDesktop& desktop);
