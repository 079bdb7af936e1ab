// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowsdirectory.h"

#include "filesystem.h"
#include "platform/homedirectory.h"

#include <QDir>

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

QString windowsDirectoryPath()
{
    QString dir = qEnvironmentVariable("KELVO_WINDIR");
    if (dir.isEmpty()) {
        // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString base = config.startsWith(QLatin1Char('/')) ? config : homeDirectory() + QLatin1String("/.config");
        dir = base + QLatin1String("/kelvo");
    }
    return withoutTrailingSlash(QDir::cleanPath(QDir::current().absoluteFilePath(dir)));
}

Result<> ensureWindowsDirectory()
{
    return makeDirectories(windowsDirectoryPath());
}

int GetWindowsDirectory(QString& buffer, int size)
{
    const QString dir = windowsDirectoryPath();
    if (dir.size() >= size)
        return int(dir.size()) + 1;
    buffer = dir;
    return int(dir.size());
}
