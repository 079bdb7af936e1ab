#include "filesystem.h"

#include "asciicase.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a file descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() { (void)close(); }

private:
    int fd_;
};

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

void syncDirectory(const QString& dir)
{
    Fd fd(::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        (void)::fsync(fd.get());
}

}  // namespace

QString findFileIgnoringCase(const QString& dir, const QString& name)
{
    const QString exact = dir + QLatin1Char('/') + name;
    struct stat st;
    if (::lstat(native(exact).constData(), &st) == 0)
        return exact;
    QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (asciiEqualIgnoringCase(entry, name))
            return dir + QLatin1Char('/') + entry;
    }
    return exact;
}

QString resolveSymlinks(const QString& path)
{
    QString current = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
        if (current.isEmpty())
            return path;
    }
    return current;
}

bool makeDirectories(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    qsizetype pos = 0;
    while (pos >= 0) {
        pos = clean.indexOf(QLatin1Char('/'), pos + 1);
        const QString part = pos < 0 ? clean : clean.left(pos);
        if (::mkdir(native(part).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

FileContents readWholeFile(const QString& path)
{
    Fd fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));  // a FIFO must not block
    if (!fd.valid())
        return {errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed, {}};
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {ReadStatus::Failed, {}};
    QByteArray bytes;
    bytes.reserve(st.st_size);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {ReadStatus::Failed, {}};
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return {ReadStatus::Ok, bytes};
}

FileContents readFileStart(const QString& path, int count)
{
    Fd fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return {errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed, {}};
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {ReadStatus::Failed, {}};
    QByteArray bytes(std::max(count, 0), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {ReadStatus::Failed, {}};
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return {ReadStatus::Ok, bytes};
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    QByteArray tmpl = native(dir + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    const QByteArray tmpPath = tmpl;
    struct stat old;
    bool ok = true;
    if (::stat(native(path).constData(), &old) == 0) {
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
        if (ok && geteuid() == 0)
            (void)::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    ok = ok && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(tmpPath.constData(), native(path).constData()) == 0;
    if (!ok) {
        ::unlink(tmpPath.constData());
        return false;
    }
    syncDirectory(dir);
    return true;
}

DirectoryLock::DirectoryLock(const QString& dir)
{
    fd_ = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

DirectoryLock::~DirectoryLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}
