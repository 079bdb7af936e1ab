// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/manyscans.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

// Entropy-coded bits, most significant first, 0xFF stuffed with 0x00.
class BitWriter {
public:
    void put(quint32 bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = quint8(byte_ << 1 | ((bits >> i) & 1));
            if (++filled_ == 8)
                flush();
        }
    }
    // The scan's last byte padded with ones, as the format asks.
    QByteArray finish()
    {
        while (filled_ != 0)
            put(1, 1);
        return std::exchange(bytes_, QByteArray());
    }

private:
    void flush()
    {
        bytes_.append(char(byte_));
        if (byte_ == 0xFF)
            bytes_.append('\0');
        byte_ = 0;
        filled_ = 0;
    }

    QByteArray bytes_;
    quint8 byte_ = 0;
    int filled_ = 0;
};

QByteArray segment(quint8 marker, const QByteArray& body)
{
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// Every block's DC difference is 0, coded by the one-bit code "0".
QByteArray dcScan(qint64 blocks)
{
    BitWriter bits;
    for (qint64 i = 0; i < blocks; ++i)
        bits.put(0, 1);
    return segment(0xDA, bytes({1, 1, 0x00, 0, 0, 0x00})) + bits.finish();
}

// Every block's coefficient `k` is zero: runs of end-of-band, EOBr coded by
// the four-bit code r with r extra bits, 2^r + extra blocks each.
QByteArray acScan(qint64 blocks, int k, int high, int low)
{
    BitWriter bits;
    for (qint64 left = blocks; left > 0;) {
        const qint64 run = std::min<qint64>(left, 32767);
        int r = 0;
        while ((qint64(2) << r) <= run)
            ++r;
        bits.put(quint32(r), 4);
        bits.put(quint32(run - (qint64(1) << r)), r);
        left -= run;
    }
    return segment(0xDA, bytes({1, 1, 0x00, k, k, high << 4 | low})) + bits.finish();
}

}  // namespace

QByteArray progressiveJpegOfManyScans(QSize size, int scans)
{
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    QByteArray jpeg("\xFF\xD8");
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    jpeg += segment(0xC2, bytes({8, size.height() >> 8, size.height() & 0xFF, size.width() >> 8, size.width() & 0xFF, 1,
                                 1, 0x11, 0}));
    // DC: one code of length 1 for difference class 0.
    jpeg += segment(0xC4, bytes({0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}));
    // AC: EOB0 to EOB14, fifteen codes of length 4.
    QByteArray ac = bytes({0x10, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int r = 0; r <= 14; ++r)
        ac.append(char(r << 4));
    jpeg += segment(0xC4, ac);
    jpeg += dcScan(blocks);
    // Each coefficient first at a low precision, then refined bit by bit.
    const int precision = std::clamp((scans - 1 + 62) / 63 - 1, 0, 13);
    int made = 1;
    for (int k = 1; k <= 63 && made < scans; ++k) {
        jpeg += acScan(blocks, k, 0, precision);
        ++made;
        for (int bit = precision; bit > 0 && made < scans; --bit, ++made)
            jpeg += acScan(blocks, k, bit, bit - 1);
    }
    return jpeg + "\xFF\xD9";
}
