// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fields of a file's boxes read one after another, big-endian bytes or
// single bits, never past the bytes there are.

#include <QByteArrayView>

#include <algorithm>

// Big-endian fields read one after another; a read past the end gives 0 and
// marks the reader failed.
class Fields {
public:
    explicit Fields(QByteArrayView bytes) : bytes_(bytes) {}

    quint64 read(int size)
    {
        const QByteArrayView field = take(size);
        quint64 value = 0;
        for (const char byte : field)
            value = value << 8 | uchar(byte);
        return value;
    }
    QByteArrayView take(qint64 size)
    {
        if (size < 0 || size > remaining()) {
            failed_ = true;
            at_ = bytes_.size();
            return {};
        }
        const QByteArrayView field = bytes_.sliced(at_, qsizetype(size));
        at_ += qsizetype(size);
        return field;
    }
    [[nodiscard]] qint64 remaining() const { return bytes_.size() - at_; }
    [[nodiscard]] bool failed() const { return failed_; }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool failed_ = false;
};

// Bits read most significant first, as codecs' headers lay them out; a read
// past the end gives 0 and marks the reader failed.
class Bits {
public:
    explicit Bits(QByteArrayView bytes) : bytes_(bytes) {}

    quint64 read(int count)
    {
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    void skip(qint64 count)
    {
        if (count > qint64(bytes_.size()) * 8 - at_)
            failed_ = true;
        at_ = std::min(at_ + count, qint64(bytes_.size()) * 8);
    }
    // The zeros before the next one bit, counting at most `most`.
    int leadingZeros(int most)
    {
        int zeros = 0;
        while (zeros <= most && bit() == 0 && !failed_)
            ++zeros;
        return zeros;
    }
    void fail() { failed_ = true; }
    [[nodiscard]] bool failed() const { return failed_; }

private:
    quint64 bit()
    {
        if (at_ >= qint64(bytes_.size()) * 8) {
            failed_ = true;
            return 0;
        }
        const quint64 value = (uchar(bytes_[qsizetype(at_ / 8)]) >> (7 - at_ % 8)) & 1;
        ++at_;
        return value;
    }

    QByteArrayView bytes_;
    qint64 at_ = 0;
    bool failed_ = false;
};
