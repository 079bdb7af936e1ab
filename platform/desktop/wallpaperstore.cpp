// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/wallpaperstore.h"

#include "platform/filesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString dataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool isOwnRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::getuid();
}

// Unique across the sets of one process and, by the time, across processes.
QString newStamp()
{
    static int serial = 0;
    return QStringLiteral("%1-%2-%3")
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
        .arg(::getpid())
        .arg(++serial);
}

}  // namespace

WallpaperStore::WallpaperStore(QString desktop) : desktop_(std::move(desktop)) {}

QString WallpaperStore::directory()
{
    return dataHome() + QStringLiteral("/kelvo/wallpaper");
}

bool WallpaperStore::prepare() const
{
    const QString dir = directory();
    return makeDirectories(dir).has_value() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

QString WallpaperStore::prefix() const
{
    return QStringLiteral("kelvo-%1-").arg(desktop_);
}

QString WallpaperStore::newPath(int index, int pixelRatio)
{
    if (index == 0 || stamp_.isEmpty())
        stamp_ = newStamp();
    const QString ratio = pixelRatio > 1 ? QStringLiteral("@%1x").arg(pixelRatio) : QString();
    // One arg() for all: a '%' in the directory's name is no placeholder.
    return QStringLiteral("%1/%2%3-%4%5.png").arg(directory(), prefix(), stamp_, QString::number(index), ratio);
}

void WallpaperStore::removeAllBut(const QStringList& kept) const
{
    static const QRegularExpression ours(QStringLiteral("^kelvo-[a-z0-9-]+-\\d{17}-\\d+-\\d+-\\d+(@\\d+x)?\\.png$"));
    const QDir dir(directory());
    for (const QString& name :
         dir.entryList({prefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (ours.match(name).hasMatch() && !kept.contains(path) && isOwnRegularFile(path))
            QFile::remove(path);
    }
}
