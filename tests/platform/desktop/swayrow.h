// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sway as the tests see it: a headless sway of the test's own, started as an
// unprivileged user (sway refuses root), its outputs' pixels read back by
// grim, a screenshot tool of its own, 1:1.

#include "platform/desktop/desktoprows.h"
#include "platform/expected.h"
#include "support/desktopsession.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

inline const QString swayFirstOutput = QStringLiteral("HEADLESS-1");
inline const QString swaySecondOutput = QStringLiteral("HEADLESS-2");
constexpr QSize swayFirstOutputSize(1280, 800);
constexpr QSize swaySecondOutputSize(640, 480);

// While it lives, this process runs as sway's user (when the test runs as
// root), as Kelvo does in a real session; the saved ids keep root's, to come
// back to.
class AsSwayUser {
public:
    AsSwayUser();
    ~AsSwayUser();
    AsSwayUser(const AsSwayUser&) = delete;
    AsSwayUser& operator=(const AsSwayUser&) = delete;

private:
    bool switched_ = false;
};

// A session with a sway in it, and this process pointed at that sway.
class SwaySession {
public:
    SwaySession();
    // Points this process at no sway again.
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    [[nodiscard]] DesktopSession& session() { return session_; }
    [[nodiscard]] const DesktopSession& session() const { return session_; }
    [[nodiscard]] qint64 pid() const { return sway_; }

    // HEADLESS-1 1280x800 at the origin, and HEADLESS-2 640x480 to its right
    // when there are two; SWAYSOCK, WAYLAND_DISPLAY and XDG_CURRENT_DESKTOP
    // name it once it is up.
    [[nodiscard]] Result<> start(int outputs);
    // XDG_DATA_HOME as a directory `name` of sway's user, whose pictures sway reads.
    [[nodiscard]] Result<> useDataHome(const QString& name);
    // One output's pixels; null when grim cannot take them.
    [[nodiscard]] QImage screenshot(const QString& output) const;
    // Empty once the outputs show every sample (in the layout's pixels, the
    // first output at the origin); else, after a while, what they show.
    [[nodiscard]] QString mismatch(const QList<Sample>& samples) const;

private:
    QTemporaryDir shared_;  // what sway's user reads: its configuration, grim's picture
    DesktopSession session_;
    qint64 sway_ = -1;
    QString waylandPath_;
};

// The contract's sway: both outputs, so that every case sees each output
// take its own picture.
class SwayRow : public RowDesktop {
public:
    [[nodiscard]] Result<> start() override;
    [[nodiscard]] Result<> applying(const std::function<Result<>()>& apply) override;

    [[nodiscard]] QSize screen() const override;
    [[nodiscard]] QRegion visible() const override;
    [[nodiscard]] QString mismatch(const QList<Sample>& samples) override { return sway_.mismatch(samples); }
    [[nodiscard]] int pictures() const override { return 2; }

    bool end() override;
    bool endBeforeReadBack() override;

    [[nodiscard]] QByteArray logs() const override { return sway_.session().logs(); }

protected:
    [[nodiscard]] SwaySession& sway() { return sway_; }

private:
    SwaySession sway_;
};
