#include "windowsdirectory.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString homeDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QFile::decodeName(pw->pw_dir);
    return QStringLiteral("/");
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString failureReason(const QString& dir, int error)
{
    return QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(error)));
}

// Makes `dir` with mode 0700 unless it is there; the reason when it cannot.
QString makeMissingDirectory(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) == 0) {
        // Exactly 0700, whatever the umask took away.
        return ::chmod(path.constData(), 0700) == 0 ? QString() : failureReason(dir, errno);
    }
    const int error = errno;
    if (error == EEXIST && QFileInfo(dir).isDir())
        return {};
    return failureReason(dir, error);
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

WindowsDirectoryState ensureWindowsDirectory()
{
    const QString dir = windowsDirectoryPath();
    if (QFileInfo(dir).isDir())
        return {true, {}};
    // Each ancestor from the root down, then the directory itself.
    for (qsizetype slash = dir.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = dir.indexOf(QLatin1Char('/'), slash + 1)) {
        if (QString reason = makeMissingDirectory(dir.left(slash)); !reason.isEmpty())
            return {false, reason};
    }
    if (QString reason = makeMissingDirectory(dir); !reason.isEmpty())
        return {false, reason};
    return {true, {}};
}

int GetWindowsDirectory(QString& buffer, int size)
{
    const QString dir = windowsDirectoryPath();
    if (dir.size() >= size)
        return int(dir.size()) + 1;
    buffer = dir;
    return int(dir.size());
}
