// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/wallpaperstore.h"

#include "platform/errnotext.h"
#include "platform/filesystem.h"
#include "platform/homedirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Manages the picture files in a private directory under the user's data directory. prepare
// creates and checks that directory, newPath names the files of a set, and removeAllBut deletes
// earlier files that the caller does not list. The names newPath builds and the pattern in
// removeAllBut must change together, or old pictures would no longer be recognised and would pile
// up.
QString dataHome()
{
    // A relative path is ignored just as an unset variable is.
    const QString configured = environmentPath("XDG_DATA_HOME").value_or(QString());
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return homeDirectory() + QStringLiteral("/.local/share");
}

// The store is its user's alone: a directory of the user's with a wider mode
// is narrowed, one of another user's is not used.
Result<> keepPrivate(const QString& dir)
{
    const QByteArray name = QFile::encodeName(dir);
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the directory's place fails the next
    // test.
    if (::lstat(name.constData(), &info) != 0)
        return Unexpected(QStringLiteral("cannot read the picture directory \"%1\": %2").arg(dir, errnoText(errno)));
    if (!S_ISDIR(info.st_mode))
        return Unexpected(QStringLiteral("the picture directory \"%1\" is not a directory").arg(dir));
    // Checked before the chmod, which root could carry out on another user's directory as well.
    if (info.st_uid != ::getuid())
        return Unexpected(QStringLiteral("the picture directory \"%1\" belongs to another user").arg(dir));
    // The mask takes in the set-id and sticky bits, so 02700 is reset to 0700 just as 0755 is, and
    // a narrower 0500 is widened to it.
    if ((info.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return Unexpected(
            QStringLiteral("cannot make the picture directory \"%1\" private: %2").arg(dir, errnoText(errno)));
    return {};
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
    // The counter keeps two stamps made within the same millisecond apart.
    static int serial = 0;
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-') +
           QString::number(::getpid()) + QLatin1Char('-') + QString::number(++serial);
}

}  // namespace

WallpaperStore::WallpaperStore(QString desktop) : desktop_(std::move(desktop)) {}

QString WallpaperStore::directory()
{
    return dataHome() + QStringLiteral("/kelvo/wallpaper");
}

Result<> WallpaperStore::prepare() const
{
    // dataHome would quietly fall back to the default directory for such a value, so it is refused
    // first.
    if (!environmentPath("XDG_DATA_HOME"))
        return Unexpected(QStringLiteral("XDG_DATA_HOME is no file name Kelvo can keep (its bytes are not valid in the "
                                         "locale's encoding)"));
    const QString dir = directory();
    if (Result<> made = makeDirectories(dir); !made)
        return Unexpected(QStringLiteral("cannot make the picture directory \"%1\": %2").arg(dir, made.error()));
    if (Result<> kept = keepPrivate(dir); !kept)
        return kept;
    // Owner and mode do not reveal a file system mounted read-only; access does.
    if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
        return Unexpected(
            QStringLiteral("cannot write to the picture directory \"%1\": %2").arg(dir, errnoText(errno)));
    return {};
}

// Names are built by joining, never by format substitution: the directory
// comes from the environment and may hold "%1".
QString WallpaperStore::prefix() const
{
    return QStringLiteral("kelvo-") + desktop_ + QLatin1Char('-');
}

QString WallpaperStore::newPath(int index, int pixelRatio)
{
    // Index 0 begins a new set and later indexes reuse its stamp, so a set has to ask for index 0
    // first.
    if (index == 0 || stamp_.isEmpty())
        stamp_ = newStamp();
    // Joined, never substituted: the directory comes from the environment.
    const QString ratio =
        pixelRatio > 1 ? QLatin1Char('@') + QString::number(pixelRatio) + QLatin1Char('x') : QString();
    return directory() + QLatin1Char('/') + prefix() + stamp_ + QLatin1Char('-') + QString::number(index) + ratio +
           QStringLiteral(".png");
}

void WallpaperStore::removeAllBut(const QStringList& kept) const
{
    // After the desktop come the 17 digits of the time, the process id, the serial and the index.
    // A desktop name with characters other than lower-case letters, digits and hyphens would not
    // match, and its files would stay.
    static const QRegularExpression ours(QStringLiteral("^kelvo-[a-z0-9-]+-\\d{17}-\\d+-\\d+-\\d+(@\\d+x)?\\.png$"));
    const QDir dir(directory());
    for (const QString& name :
         dir.entryList({prefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        // Paths are compared as text, so kept must hold full paths as newPath gives them, not bare
        // names. A file that cannot be removed is passed over and remains a candidate for the next
        // call.
        if (ours.match(name).hasMatch() && !kept.contains(path) && isOwnRegularFile(path))
            QFile::remove(path);
    }
}
