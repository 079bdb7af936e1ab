// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/wlrootsrow.h"

#include "platform/desktop/desktoprows.h"

#include <QFile>

#include <memory>

namespace {

// sway's row, set through Kelvo's own swaybg processes.
class WlrootsRow final : public SwayRow {
public:
    [[nodiscard]] Result<> applying(const std::function<Result<>()>& apply) override
    {
        const AsWlrootsUser asWlrootsUser(sway());
        return apply();
    }
};

// Sets XDG_RUNTIME_DIR to that of sway's user, and gives what it was.
std::optional<QByteArray> useRuntimeDirOf(const SwaySession& sway)
{
    std::optional<QByteArray> was;
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        was = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sway.session().unprivilegedRuntimeDir()));
    return was;
}

}  // namespace

// The directory is asked for as root: as sway's user, it would be this process's own.
AsWlrootsUser::AsWlrootsUser(const SwaySession& sway) : runtimeDir_(useRuntimeDirOf(sway)) {}

AsWlrootsUser::~AsWlrootsUser()
{
    if (runtimeDir_)
        qputenv("XDG_RUNTIME_DIR", *runtimeDir_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

std::unique_ptr<RowDesktop> makeWlrootsRow()
{
    return std::make_unique<WlrootsRow>();
}
