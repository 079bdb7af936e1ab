// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibfile.h"

#include "platform/dib/dibwork.h"
#include "platform/filesystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool DibFile::open(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = cannotOpenReason(errno);
        return false;
    }
    fd_.reset(fd);
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notRegularFileReason();
        return false;
    }
    size_ = st.st_size;
    // The pixel rows are read front to back; let the kernel read ahead.
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

qint64 DibFile::readAt(void* buffer, qint64 count, qint64 offset) const
{
    auto* out = static_cast<char*>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_.get(), out + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool DibFile::readExactly(void* buffer, qint64 count, qint64 offset) const
{
    return readAt(buffer, count, offset) == count;
}

DibByteStream::DibByteStream(const DibFile& file, qint64 begin, qint64 end)
    : file_(file), offset_(begin), end_(end), buffer_(64 * 1024)
{
}

bool DibByteStream::refill()
{
    const qint64 want = std::min<qint64>(qint64(buffer_.size()), end_ - offset_);
    if (want <= 0)
        return false;
    const qint64 got = file_.readAt(buffer_.data(), want, offset_);
    if (got <= 0) {
        failed_ = got < 0;
        return false;
    }
    offset_ += got;
    addDibWork(quint64(got));
    pos_ = 0;
    fill_ = qsizetype(got);
    return true;
}
