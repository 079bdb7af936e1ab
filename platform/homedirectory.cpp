// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/homedirectory.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// Decodes the bytes and encodes the result again; unless that gives back the same bytes, the
// decoding lost something and there is no name.
std::optional<QString> keptName(const QByteArray& bytes)
{
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

}  // namespace

std::optional<QString> environmentPath(const char* name)
{
    return keptName(qgetenv(name));
}

QString homeDirectory()
{
    // Unset or empty gives an empty string, undecodable bytes give none; both fall through to the
    // password entry.
    if (const std::optional<QString> home = environmentPath("HOME"); home && !home->isEmpty())
        return *home;
    // Looked up by the real user ID, not the effective one.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        if (const std::optional<QString> entry = keptName(pw->pw_dir); entry && !entry->isEmpty())
            return *entry;
    }
    return QStringLiteral("/");
}
