// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesystem.h"

#include "asciicase.h"
#include "platform/errnotext.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

constexpr char noteAttribute[] = "user.kelvo.note";
constexpr char temporaryMark[] = ".kelvo-";
constexpr int temporaryRandomLength = 6;  // letters and digits after the mark

QString systemReason(const QString& what, int error)
{
    return QStringLiteral("%1: %2").arg(what, errnoText(error));
}

// 0, or the error that stopped the write.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

}  // namespace

QString joinPath(const QString& dir, const QString& name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

QString findFileIgnoringCase(const QString& dir, const QString& name)
{
    const QString exact = joinPath(dir, name);
    struct stat st;
    if (::lstat(native(exact).constData(), &st) == 0)
        return exact;
    QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (asciiEqualIgnoringCase(entry, name))
            return joinPath(dir, entry);
    }
    return exact;
}

namespace {

constexpr int maxLinks = 40;  // as the kernel's own limit on a path

Unexpected<QString> linkRefused(const QString& why)
{
    return Unexpected(QStringLiteral("the symbolic link %1 and is not followed").arg(why));
}

// The end of an own chain of links: followed only to the user's own file in
// a directory that is the user's or root's, which no one else can swap.
Result<QString> ownLinkEnd(const QString& target)
{
    struct stat st;
    if (::lstat(native(target).constData(), &st) != 0)
        return linkRefused(QStringLiteral("names no file"));
    if (st.st_uid != ::geteuid())
        return linkRefused(QStringLiteral("names another user's file"));
    struct stat dir;
    if (::stat(native(QFileInfo(target).absolutePath()).constData(), &dir) != 0 ||
        (dir.st_uid != ::geteuid() && dir.st_uid != 0))
        return linkRefused(QStringLiteral("names a file in another user's directory"));
    return target;
}

// The first symbolic link on the way to `file`'s directory that belongs to
// neither the user nor root; empty when there is none. Each leading part of
// the path is looked at as the kernel finds it, links before it followed.
QString foreignLinkOnTheWay(const QString& file)
{
    const QString dir = QFileInfo(file).absolutePath();
    for (qsizetype slash = dir.indexOf(QLatin1Char('/'), 1);; slash = dir.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString part = slash < 0 ? dir : dir.left(slash);
        struct stat st;
        if (::lstat(native(part).constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() &&
            st.st_uid != 0)
            return part;
        if (slash < 0)
            return {};
    }
}

// Follows a chain of the user's own links to the file it names.
Result<QString> followOwnLinks(const QString& path)
{
    QString current = path;
    for (int depth = 0; depth < maxLinks; ++depth) {
        struct stat st;
        const bool exists = ::lstat(native(current).constData(), &st) == 0;
        if (depth == 0 && (!exists || !S_ISLNK(st.st_mode)))
            return path;  // no link: the file itself, or a new one
        if (!exists || !S_ISLNK(st.st_mode))
            return ownLinkEnd(current);
        if (st.st_uid != ::geteuid())
            return linkRefused(QStringLiteral("belongs to another user"));
        current = QFileInfo(current).symLinkTarget();
        if (current.isEmpty())
            return linkRefused(QStringLiteral("cannot be read"));
    }
    return linkRefused(QStringLiteral("leads through too many links"));
}

}  // namespace

Result<QString> writeTarget(const QString& path)
{
    const Result<QString> target = followOwnLinks(path);
    if (!target)
        return target;
    for (const QString& file : {path, *target}) {
        if (const QString link = foreignLinkOnTheWay(file); !link.isEmpty())
            return linkRefused(QStringLiteral("%1 on the way to the file belongs to another user").arg(link));
    }
    return target;
}

namespace {

// Makes `dir` with mode 0700 unless it is there; the reason when it cannot.
Result<> makeMissingDirectory(const QString& dir)
{
    const QByteArray path = native(dir);
    if (::mkdir(path.constData(), 0700) == 0) {
        // Exactly 0700, whatever the umask took away.
        if (::chmod(path.constData(), 0700) != 0)
            return Unexpected(systemReason(dir, errno));
        return {};
    }
    const int error = errno;
    if (error == EEXIST && QFileInfo(dir).isDir())
        return {};
    return Unexpected(systemReason(dir, error));
}

}  // namespace

Result<> makeDirectories(const QString& dir)
{
    if (dir.isEmpty())
        return Unexpected(QStringLiteral("no directory named"));
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(clean).isDir())
        return {};
    // Each ancestor from the root down, then the directory itself.
    for (qsizetype slash = clean.indexOf(QLatin1Char('/'), 1); slash >= 0;
         slash = clean.indexOf(QLatin1Char('/'), slash + 1)) {
        if (Result<> made = makeMissingDirectory(clean.left(slash)); !made)
            return made;
    }
    return makeMissingDirectory(clean);
}

namespace {

// The note kept with an open file; empty when there is none (or no support).
QByteArray readNote(int fd)
{
    char note[256];
    const ssize_t n = ::fgetxattr(fd, noteAttribute, note, sizeof note);
    return n > 0 ? QByteArray(note, n) : QByteArray();
}

FileContents readFailure(ReadStatus status, QString reason)
{
    return {status, {}, {}, std::move(reason)};
}

// Up to `limit` bytes of a regular file. The open does not block, so that a
// FIFO of that name is refused instead of waited on.
FileContents readRegularFile(const QString& path, qint64 limit)
{
    const FileDescriptor fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        return readFailure(missing ? ReadStatus::Missing : ReadStatus::Failed, cannotOpenReason(error));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return readFailure(ReadStatus::Failed, notRegularFileReason());
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(st.st_size, limit)));
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        const auto wanted = size_t(std::min<qint64>(qint64(sizeof buffer), limit - bytes.size()));
        const ssize_t n = ::read(fd.get(), buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return readFailure(ReadStatus::Failed, systemReason(QStringLiteral("Cannot read the file"), errno));
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return {ReadStatus::Ok, bytes, readNote(fd.get()), {}};
}

}  // namespace

FileContents readWholeFile(const QString& path)
{
    return readRegularFile(path, std::numeric_limits<qint64>::max());
}

FileContents readFileStart(const QString& path, int count)
{
    return readRegularFile(path, std::max(count, 0));
}

// A file its owner has made read-only is not to be replaced, though the
// directory would allow a rename over it, and root's power to write anything
// does not override the mark. The access check is made with the effective
// (file-system) ids, without opening the file for writing.
QString writeRefusal(const QString& path)
{
    const QByteArray name = native(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? QString() : systemReason(QStringLiteral("cannot look at the file"), errno);
    if ((st.st_mode & 0222) == 0)
        return QStringLiteral("the file is read-only");
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return systemReason(QStringLiteral("the file may not be written"), errno);
    return {};
}

bool mayWriteFile(const QString& path)
{
    return writeRefusal(path).isEmpty();
}

QString cannotOpenReason(int error)
{
    return systemReason(QStringLiteral("Cannot open the file"), error);
}

QString notRegularFileReason()
{
    return QStringLiteral("Not a regular file");
}

namespace {

QString temporaryPrefix(const QFileInfo& file)
{
    return QLatin1Char('.') + file.fileName() + QLatin1String(temporaryMark);
}

bool isTemporaryName(const QString& entry, const QString& prefix)
{
    if (entry.size() != prefix.size() + temporaryRandomLength || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        const char16_t c = entry[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool isOwnRegularFile(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

void removeStaleTemporaries(const QString& path, const DirectoryLock& lock)
{
    if (!lock.isLocked())
        return;
    const QFileInfo file(path);
    const QString prefix = temporaryPrefix(file);
    const QDir dir = file.absoluteDir();
    // No name filter: the file's own name may hold wildcard characters.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString candidate = dir.filePath(entry);
        if (isTemporaryName(entry, prefix) && isOwnRegularFile(candidate))
            (void)::unlink(native(candidate).constData());
    }
}

namespace {

// The directory a file is replaced in, opened once without following a link
// in its place, so that every later step names entries of that one directory.
FileDescriptor openDirectoryNoFollow(const QString& dir)
{
    const QString real = QFileInfo(dir).canonicalFilePath();
    return FileDescriptor(
        ::open(native(real.isEmpty() ? dir : real).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A temporary of ours beside the file, made in `dir` without following links;
// its name is left in `name`.
FileDescriptor makeTemporaryAt(int dir, const QString& prefix, QByteArray& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = native(prefix);
        for (int i = 0; i < temporaryRandomLength; ++i)
            name += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        FileDescriptor fd(::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST)
            return fd;
    }
    return FileDescriptor();
}

// Gives the temporary the old file's permissions (and, for root, its owner);
// a new file keeps the temporary's 0600. The reason when it cannot.
Result<> copyPermissions(int fd, int dir, const QByteArray& name)
{
    struct stat old;
    if (::fstatat(dir, name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return Unexpected(systemReason(QStringLiteral("cannot give the temporary file the file's permissions"), errno));
    if (geteuid() == 0) {
        // Where the owner cannot be given (a file system that refuses it),
        // the file becomes the writer's, as any other user's replace makes it.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    return {};
}

// The note, then the bytes, flushed to the disk; the reason when it cannot.
Result<> fillTemporary(int fd, const QByteArray& bytes, const QByteArray& note)
{
    if (!note.isEmpty() && ::fsetxattr(fd, noteAttribute, note.constData(), size_t(note.size()), 0) != 0)
        return Unexpected(systemReason(QStringLiteral("cannot keep the note with the temporary file"), errno));
    if (const int error = writeAll(fd, bytes))
        return Unexpected(systemReason(QStringLiteral("cannot write the temporary file"), error));
    if (::fsync(fd) != 0)
        return Unexpected(systemReason(QStringLiteral("cannot flush the temporary file"), errno));
    return {};
}

// The names a replace works on, all inside one directory opened once.
struct ReplaceNames {
    int dir = -1;
    QByteArray temporary;
    QByteArray file;
};

// Fills and closes the temporary, then renames it over the file.
Result<> finishTemporary(FileDescriptor& fd, const ReplaceNames& names, const QByteArray& bytes, const QByteArray& note)
{
    Result<> filled = copyPermissions(fd.get(), names.dir, names.file);
    if (filled)
        filled = fillTemporary(fd.get(), bytes, note);
    const bool closed = fd.close();
    if (!filled)
        return filled;
    if (!closed)
        return Unexpected(systemReason(QStringLiteral("cannot close the temporary file"), errno));
    if (::renameat(names.dir, names.temporary.constData(), names.dir, names.file.constData()) != 0)
        return Unexpected(systemReason(QStringLiteral("cannot rename the temporary file over the file"), errno));
    return {};
}

// A link that took the file's place since it was looked at is never replaced.
bool isLinkAt(int dir, const QByteArray& name)
{
    struct stat st;
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

Result<> replaceFileAtomically(const QString& path, const QByteArray& bytes, const QByteArray& note)
{
    const Result<QString> target = writeTarget(path);
    if (!target)
        return Unexpected(target.error());
    if (QString refusal = writeRefusal(*target); !refusal.isEmpty())
        return Unexpected(refusal);
    const QFileInfo info(*target);
    const FileDescriptor dir = openDirectoryNoFollow(info.absolutePath());
    if (!dir)
        return Unexpected(systemReason(QStringLiteral("cannot open the file's directory"), errno));
    ReplaceNames names{dir.get(), {}, native(info.fileName())};
    if (isLinkAt(dir.get(), names.file))
        return linkRefused(QStringLiteral("appeared in the file's place"));
    FileDescriptor fd = makeTemporaryAt(dir.get(), temporaryPrefix(info), names.temporary);
    if (!fd)
        return Unexpected(systemReason(QStringLiteral("cannot make a temporary file beside it"), errno));
    if (Result<> finished = finishTemporary(fd, names, bytes, note); !finished) {
        ::unlinkat(dir.get(), names.temporary.constData(), 0);
        return finished;
    }
    (void)::fsync(dir.get());
    return {};
}

DirectoryLock::DirectoryLock(const QString& dir)
{
    fd_.reset(::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) {
        const int error = errno;
        reason_ = systemReason(QStringLiteral("cannot open the directory %1 to lock it").arg(dir), error);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        reason_ = systemReason(QStringLiteral("cannot lock the directory %1").arg(dir), error);
        fd_.reset();
    }
}
