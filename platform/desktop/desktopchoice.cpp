// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/desktopchoice.h"

#include "platform/interruption.h"

#include "platform/asciicase.h"
#include "platform/desktop/desktopkinds.h"
#include "platform/desktop/x11desktopwindow.h"
#include "platform/desktop/x11rootwallpaper.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

#include <algorithm>

#include <optional>

namespace {

// Picks the desktop that will show the wallpaper and makes the backend for it. The choice goes
// through the environment's explicit name, the session's entries and, on X11, the window that
// draws the background; a step with an answer, even a failure, ends it. The steps share one table
// of kinds, and a choice carries just a kind's name, which is looked up again to make the backend.
// A failed choice still gives a backend, so callers meet the reason as an ordinary failure of its
// calls.
const DesktopKind* kindNamed(const QString& name)
{
    for (const DesktopKind& kind : desktopKinds())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

const DesktopKind* kindOfSession(const QString& entry)
{
    for (const DesktopKind& kind : desktopKinds())
        for (const QString& session : kind.sessionNames)
            if (asciiEqualIgnoringCase(session, entry))
                return &kind;
    return nullptr;
}

// One matching part of the window's class is enough, whatever its case. If two kinds list the same
// class, the earlier in the table wins.
const DesktopKind* kindOfWindow(const QByteArrayList& windowClass)
{
    for (const DesktopKind& kind : desktopKinds())
        for (const QByteArray& name : kind.windowClasses)
            for (const QByteArray& part : windowClass)
                if (part.compare(name, Qt::CaseInsensitive) == 0)
                    return &kind;
    return nullptr;
}

QString environment(const char* name)
{
    return qEnvironmentVariable(name);
}

bool isWaylandSession()
{
    return !environment("WAYLAND_DISPLAY").isEmpty() ||
           asciiEqualIgnoringCase(environment("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
}

DesktopChoice chosen(const DesktopKind& kind, bool x11)
{
    // The x11-root backend sets the root pixmap itself, so pairing it with AlsoOnRoot would set it
    // twice.
    return {kind.name, x11 && kind.name != QStringLiteral("x11-root")};
}

Unexpected<QString> none(QString reason)
{
    return Unexpected(std::move(reason));
}

// Nullopt leaves the choice to the next step, while an unknown name is a failure that ends it. The
// name must match in case, and unreachable() is not asked.
std::optional<Result<DesktopChoice>> byName(bool x11)
{
    const QString name = environment("KELVO_DESKTOP");
    if (name.isEmpty())
        return std::nullopt;
    if (const DesktopKind* kind = kindNamed(name))
        return chosen(*kind, x11);
    QStringList known;
    for (const DesktopKind& kind : desktopKinds())
        known.append(kind.name);
    return none(QStringLiteral("KELVO_DESKTOP names no desktop Kelvo knows: \"%1\" (it knows %2)")
                    .arg(name, known.join(QStringLiteral(", "))));
}

// The first entry of XDG_CURRENT_DESKTOP whose desktop answers.
std::optional<DesktopChoice> bySession(bool x11)
{
    for (const QString& entry : environment("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // An entry that is unknown or does not answer is passed over without a reason.
        // "Budgie:GNOME" asks the gnome kind twice, as both entries name it.
        const DesktopKind* kind = kindOfSession(entry);
        if (kind && kind->unreachable().isEmpty())
            return chosen(*kind, x11);
    }
    return std::nullopt;
}

Result<DesktopChoice> byWindow()
{
    const std::optional<QByteArrayList> windowClass = x11DesktopWindowClass();
    // With no desktop window over it, the root itself is what the user sees.
    if (!windowClass)
        return chosen(x11RootDesktopKind(), true);
    const DesktopKind* kind = kindOfWindow(*windowClass);
    // This window hides the root, so setting the root instead would report a success nobody sees.
    if (!kind)
        return none(QStringLiteral("a desktop Kelvo cannot set draws the background (its window's WM_CLASS is \"%1\")")
                        .arg(QString::fromLocal8Bit(windowClass->join(' '))));
    if (const QString why = kind->unreachable(); !why.isEmpty())
        return none(why);
    return chosen(*kind, true);
}

// Fails with the reason the choice gave.
class UnreachableDesktop final : public DesktopBackend {
public:
    explicit UnreachableDesktop(QString reason) : reason_(std::move(reason)) {}
    // setDesktopWallpaper asks for the screen first, so the reason comes back before a picture is
    // composed.
    [[nodiscard]] Result<QSize> screen() override { return Unexpected(reason_); }
    [[nodiscard]] Result<> show(DesktopPicture&) override { return Unexpected(reason_); }

private:
    QString reason_;
};

// A desktop of its own on X11, with the root pixmap set as well once the
// desktop has taken the picture, for the programs that read the root's.
class AlsoOnRoot final : public DesktopBackend {
public:
    explicit AlsoOnRoot(std::unique_ptr<DesktopBackend> desktop) : desktop_(std::move(desktop)) {}
    [[nodiscard]] Result<QSize> screen() override { return desktop_->screen(); }
    [[nodiscard]] Result<> show(DesktopPicture& picture) override
    {
        // Only this result is returned. The picture was composed for the desktop's size, so a root
        // of another size is left alone.
        Result<> shown = desktop_->show(picture);
        X11RootDesktop root;
        // The root is the desktop's shadow: it follows when it can.
        if (const Result<QSize> rootSize = root.screen(); shown && rootSize && *rootSize == picture.size())
            (void)root.show(picture);
        return shown;
    }

private:
    std::unique_ptr<DesktopBackend> desktop_;
};

}  // namespace

const QList<DesktopKind>& desktopKinds()
{
    // Built once, at the first call, so the pointers the lookups return stay valid while the
    // program runs. The lookups take the first match, so the order matters.
    static const QList<DesktopKind> kinds{
        gnomeDesktopKind(), cinnamonDesktopKind(), mateDesktopKind(), kdeDesktopKind(),     xfceDesktopKind(),
        lxqtDesktopKind(),  lxdeDesktopKind(),     swayDesktopKind(), wlrootsDesktopKind(), x11RootDesktopKind(),
    };
    return kinds;
}

Result<DesktopChoice> chooseDesktop()
{
    const bool wayland = isWaylandSession();
    // A Wayland session often runs an X server as well, so a display that answers does not prove
    // an X11 session.
    const bool x11 = !wayland && x11DisplayReachable();
    if (auto choice = byName(x11))
        return *choice;
    if (auto choice = bySession(x11))
        return *choice;
    if (x11)
        return byWindow();
    const QString session = environment("XDG_CURRENT_DESKTOP");
    // Reached both when no entry is known and when the known ones do not answer.
    if (wayland)
        return none(QStringLiteral("a Wayland session whose desktop Kelvo cannot set (XDG_CURRENT_DESKTOP is \"%1\")")
                        .arg(session));
    return none(x11NoDisplayReason());
}

bool waitForSessionDesktop(int timeoutMs)
{
    const QStringList entries = environment("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const bool known = std::any_of(entries.begin(), entries.end(), [](const QString& e) { return kindOfSession(e); });
    // True here means there is nothing to wait for, not that a desktop answered.
    if (!environment("KELVO_DESKTOP").isEmpty() || !known)
        return true;
    constexpr int pollMs = 100;
    const QDeadlineTimer deadline(timeoutMs);
    const auto ready = [] {
        // Only the backend's name is used here, so the X11 flag does not matter.
        const std::optional<DesktopChoice> choice = bySession(false);
        const DesktopKind* kind = choice ? kindNamed(choice->backend) : nullptr;
        return kind && (!kind->drawing || kind->drawing());
    };
    // Readiness is tested before the deadline, so a timeout of 0 still gets one look.
    while (!ready()) {
        // The end of the session ends the wait too.
        if (deadline.hasExpired() || decodeInterrupted())
            return false;
        QThread::msleep(pollMs);
    }
    return true;
}

std::unique_ptr<DesktopBackend> chooseDesktopBackend()
{
    const Result<DesktopChoice> choice = chooseDesktop();
    if (!choice)
        return std::make_unique<UnreachableDesktop>(choice.error());
    // The lookup cannot return null: each choice takes its name from a kind in the table,
    // x11RootDesktopKind() included. A kind that byWindow returns directly must therefore stay
    // listed there.
    std::unique_ptr<DesktopBackend> backend = kindNamed(choice->backend)->make();
    if (choice->alsoRoot)
        return std::make_unique<AlsoOnRoot>(std::move(backend));
    return backend;
}
