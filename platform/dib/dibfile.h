// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File access for the bitmap reader: one owned descriptor read with pread, so
// that decodes never share a file position and no page of the file is mapped.

#include "platform/handle.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class DibFile {
public:
    // Opens a regular file for reading; on failure says why.
    [[nodiscard]] bool open(const QString& path, QString* error);
    [[nodiscard]] qint64 size() const { return size_; }
    // Up to `count` bytes at `offset`; fewer only at the end of the file, -1 on error.
    [[nodiscard]] qint64 readAt(void* buffer, qint64 count, qint64 offset) const;
    // Exactly `count` bytes at `offset`, or false.
    [[nodiscard]] bool readExactly(void* buffer, qint64 count, qint64 offset) const;

private:
    FileDescriptor fd_;
    qint64 size_ = 0;
};

// Reads a byte range front to back through a small buffer: the RLE data is
// consumed a byte at a time, but the file is read in blocks.
class DibByteStream {
public:
    DibByteStream(const DibFile& file, qint64 begin, qint64 end);

    // The next byte, or -1 at the end of the range (or on a read error).
    int next()
    {
        if (pos_ == fill_ && !refill())
            return -1;
        return buffer_[pos_++];
    }
    [[nodiscard]] bool failed() const { return failed_; }
    // The file offset of the byte next() gives next.
    [[nodiscard]] qint64 position() const { return offset_ - qint64(fill_ - pos_); }

private:
    bool refill();

    const DibFile& file_;
    qint64 offset_;
    qint64 end_;
    std::vector<uchar> buffer_;
    qsizetype pos_ = 0;
    qsizetype fill_ = 0;
    bool failed_ = false;
};
