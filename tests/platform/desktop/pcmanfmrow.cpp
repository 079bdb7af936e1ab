// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/pcmanfmrow.h"

#include "platform/desktop/desktoprows.h"
#include "support/desktopsession.h"

#include <csignal>

namespace {

// Runs pcmanfm-qt or pcmanfm as the desktop of a session owned by the row, and judges it by the
// pixels on the X screen. Starting goes in two steps, openbox first and then the desktop program,
// and counts as done only once the desktop window is found. The pid from that start is what both
// ways of ending act on, and both then wait for the window to disappear.
constexpr int desktopStartMs = 20000;

class PcmanfmRow final : public RowDesktop {
public:
    explicit PcmanfmRow(const PcmanfmDesktop& desktop) : desktop_(desktop) {}

    [[nodiscard]] Result<> start() override
    {
        if (!session_.isValid())
            return Unexpected(session_.errorString());
        const Result<qint64> pid = startPcmanfm(session_, desktop_);
        // A failed start leaves -1 here, and its reason is passed on below.
        pid_ = pid.value_or(-1);
        return pid ? Result<>() : Unexpected(pid.error());
    }

    [[nodiscard]] QString mismatch(const QList<Sample>& samples) override { return screenMismatch(samples); }
    // One picture, of the monitor its window holds.
    [[nodiscard]] int pictures() const override { return 1; }

    bool end() override
    {
        session_.end(pid_);
        return windowGone();
    }
    // SIGKILL cannot be caught, so the program gets no chance to save or clean up, unlike in end,
    // which goes through the session. The wait is skipped when the signal cannot be sent.
    bool endBeforeReadBack() override { return ::kill(pid_t(pid_), SIGKILL) == 0 && windowGone(); }

    [[nodiscard]] QByteArray logs() const override { return session_.logs(); }

private:
    [[nodiscard]] bool windowGone() const
    {
        // The window's absence is the test, not the process's exit, since the window is what tells
        // whether a desktop is there.
        return DesktopSession::waitUntil([&] { return !hasDesktopWindow(desktop_.windowClass); }, desktopStartMs);
    }

    DesktopSession session_;
    const PcmanfmDesktop& desktop_;
    qint64 pid_ = -1;
};

}  // namespace

const PcmanfmDesktop& lxqtDesktop()
{
    static const PcmanfmDesktop lxqt{
        "lxqt", "LXQt", QStringLiteral("pcmanfm-qt"), {QStringLiteral("--desktop")}, "pcmanfm-qt"};
    return lxqt;
}

const PcmanfmDesktop& lxdeDesktop()
{
    static const PcmanfmDesktop lxde{"lxde",
                                     "LXDE",
                                     QStringLiteral("pcmanfm"),
                                     {QStringLiteral("--desktop"), QStringLiteral("--profile"), QStringLiteral("LXDE")},
                                     "pcmanfm"};
    return lxde;
}

Result<qint64> startPcmanfm(DesktopSession& session, const PcmanfmDesktop& desktop)
{
    // A window manager that comes after the desktop reframes its window.
    if (session.start(QStringLiteral("openbox")) < 0 ||
        !DesktopSession::waitUntil(windowManagerRunning, desktopStartMs))
        return Unexpected(QStringLiteral("openbox did not come up:\n") + QString::fromLocal8Bit(session.logs()));
    return startPcmanfmDesktop(session, desktop);
}

Result<qint64> startPcmanfmDesktop(DesktopSession& session, const PcmanfmDesktop& desktop)
{
    // Now and then, on a loaded machine, pcmanfm leaves its desktop window
    // unmapped for good under openbox; a desktop started again maps it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const qint64 pid = session.start(desktop.program, desktop.arguments);
        // A program that cannot be started ends the loop at once; only a missing window is worth
        // another attempt.
        if (pid < 0)
            return Unexpected(session.errorString());
        // Each attempt gets 10 seconds, so three of them wait about 30 in all.
        if (waitForDesktopWindow(desktop.windowClass, desktopStartMs / 2))
            return pid;
        // Ended before the next attempt, so that two desktops do not run side by side.
        session.end(pid);
    }
    return Unexpected(desktop.program + QStringLiteral(" did not come up:\n") + QString::fromLocal8Bit(session.logs()));
}

std::unique_ptr<RowDesktop> makePcmanfmRow(const QString& name)
{
    // Any name other than lxqt gives the LXDE desktop.
    return std::make_unique<PcmanfmRow>(name == QLatin1String("lxqt") ? lxqtDesktop() : lxdeDesktop());
}
