// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// HEVC's sequence parameter set (H.265 7.3.2.2) and AV1's sequence header
// (AV1 5.5), read only as far as the picture's size. Every header the
// decoder is given counts, the item's own data included, since a later one
// replaces the configuration's.

#include "platform/image/codedsize.h"
#include "platform/image/bytefields.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr int kHevcSpsType = 33;
constexpr int kAv1SequenceHeaderType = 1;
// The size fields lie within the first bytes of a header.
constexpr qsizetype kHeaderBytesRead = 512;

// The larger of the two on each side.
void widen(std::optional<CodedSize>& largest, const CodedSize& size)
{
    if (!largest) {
        largest = size;
        return;
    }
    largest->width = std::max(largest->width, size.width);
    largest->height = std::max(largest->height, size.height);
}

// Exp-Golomb ue(v); a code longer than 32 bits fails the read.
quint64 golomb(Bits& in)
{
    const int zeros = in.leadingZeros(31);
    if (zeros > 31) {
        in.fail();
        return 0;
    }
    return (quint64(1) << zeros) - 1 + in.read(zeros);
}

// A NAL unit's payload with its emulation-prevention bytes removed.
QByteArray rbsp(QByteArrayView nal)
{
    QByteArray payload;
    payload.reserve(nal.size());
    int zeros = 0;
    for (const char byte : nal) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        payload.append(byte);
    }
    return payload;
}

void skipProfileTierLevel(Bits& in, int subLayers)
{
    in.skip(88 + 8);  // the general profile and level
    std::array<bool, 8> profile{};
    std::array<bool, 8> level{};
    for (int i = 0; i < subLayers; ++i) {
        profile[size_t(i)] = in.read(1) != 0;
        level[size_t(i)] = in.read(1) != 0;
    }
    if (subLayers > 0)
        in.skip(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        in.skip((profile[size_t(i)] ? 88 : 0) + (level[size_t(i)] ? 8 : 0));
}

// The size a sequence parameter set NAL unit declares, or none when it
// cannot be read.
std::optional<CodedSize> spsSize(QByteArrayView nal)
{
    const QByteArray payload = rbsp(nal.sliced(2).first(std::min(nal.size() - 2, kHeaderBytesRead)));
    Bits in(payload);
    in.skip(4);  // the video parameter set
    const int subLayers = int(in.read(3));
    in.skip(1);
    skipProfileTierLevel(in, subLayers);
    const quint64 id = golomb(in);
    const quint64 chroma = golomb(in);
    if (chroma == 3)
        in.skip(1);  // separate colour planes
    const quint64 width = golomb(in);
    const quint64 height = golomb(in);
    if (in.failed() || id > 15 || chroma > 3 || width == 0 || height == 0)
        return std::nullopt;
    return CodedSize{qint64(width), qint64(height), 1, chroma == 0 ? 1 : 3};
}

bool isSps(QByteArrayView nal)
{
    return nal.size() >= 3 && (uchar(nal[0]) >> 1 & 0x3F) == kHevcSpsType;
}

// Calls `unit` with each NAL unit of `data`, each after its big-endian
// length of `lengthSize` bytes, up to the first that does not fit; stops
// when `unit` returns false.
template <typename Unit> bool forEachNalUnit(QByteArrayView data, int lengthSize, Unit unit)
{
    Fields in(data);
    while (in.remaining() > 0) {
        const QByteArrayView nal = in.take(qint64(in.read(lengthSize)));
        if (in.failed())
            return true;
        if (!unit(nal))
            return false;
    }
    return true;
}

// The same for the arrays of NAL units of an 'hvcC' box.
template <typename Unit> bool forEachConfigNalUnit(QByteArrayView hvcC, Unit unit)
{
    Fields in(hvcC);
    (void)in.take(22);
    const int arrays = int(in.read(1));
    for (int a = 0; a < arrays && !in.failed(); ++a) {
        (void)in.read(1);  // the units' type
        const int units = int(in.read(2));
        for (int u = 0; u < units && !in.failed(); ++u) {
            const QByteArrayView nal = in.take(qint64(in.read(2)));
            if (!in.failed() && !unit(nal))
                return false;
        }
    }
    return true;
}

// AV1's uvlc(), skipped.
void skipUvlc(Bits& in)
{
    const int zeros = in.leadingZeros(32);
    if (zeros < 32)
        in.skip(zeros);
}

void skipTimingInfo(Bits& in)
{
    in.skip(64);  // units in a display tick, time scale
    if (in.read(1) != 0)
        skipUvlc(in);  // ticks a picture
}

// The size a sequence header OBU's payload declares, or none when it cannot
// be read.
std::optional<CodedSize> sequenceHeaderSize(QByteArrayView payload)
{
    Bits in(payload.first(std::min(payload.size(), kHeaderBytesRead)));
    in.skip(4);  // profile, still picture
    if (in.read(1) != 0) {
        in.skip(5);  // a reduced still picture header: its level alone
    } else {
        bool decoderModel = false;
        int bufferDelayBits = 0;
        if (in.read(1) != 0) {
            skipTimingInfo(in);
            decoderModel = in.read(1) != 0;
            if (decoderModel) {
                bufferDelayBits = int(in.read(5)) + 1;
                in.skip(32 + 5 + 5);  // decoding tick, removal and presentation time lengths
            }
        }
        const bool displayDelay = in.read(1) != 0;
        const int operatingPoints = int(in.read(5)) + 1;
        for (int i = 0; i < operatingPoints && !in.failed(); ++i) {
            in.skip(12);  // operating point idc
            if (in.read(5) > 7)
                in.skip(1);  // tier
            if (decoderModel && in.read(1) != 0)
                in.skip(2 * bufferDelayBits + 1);  // decoder and encoder buffer delays, low delay
            if (displayDelay && in.read(1) != 0)
                in.skip(4);
        }
    }
    const int widthBits = int(in.read(4)) + 1;
    const int heightBits = int(in.read(4)) + 1;
    const quint64 width = in.read(widthBits) + 1;
    const quint64 height = in.read(heightBits) + 1;
    if (in.failed())
        return std::nullopt;
    return CodedSize{qint64(width), qint64(height), 1, 3};
}

// Calls `sequenceHeader` with the payload of each sequence header OBU of
// `data`, up to the first OBU that does not fit; stops when it returns
// false.
template <typename Header> bool forEachSequenceHeader(QByteArrayView data, Header sequenceHeader)
{
    Fields in(data);
    while (in.remaining() > 0) {
        const int header = int(in.read(1));
        if (header & 4)
            (void)in.read(1);  // the extension
        qint64 size = in.remaining();
        if (header & 2) {
            size = 0;
            for (int i = 0, more = 0x80; i < 8 && more; ++i) {
                const int byte = int(in.read(1));
                size |= qint64(byte & 0x7F) << (7 * i);
                more = byte & 0x80;
            }
        }
        const QByteArrayView payload = in.take(size);
        if (in.failed())
            return true;
        if ((header >> 3 & 15) == kAv1SequenceHeaderType && !sequenceHeader(payload))
            return false;
    }
    return true;
}

QString unreadable(const char* what)
{
    return QStringLiteral("Cannot read the HEIF picture's coded size: %1").arg(QLatin1String(what));
}

}  // namespace

Result<CodedSize> hevcCodedSize(QByteArrayView hvcC, QByteArrayView data)
{
    if (hvcC.size() < 23)
        return Unexpected(unreadable("its HEVC configuration is cut short"));
    std::optional<CodedSize> largest;
    const auto widenBy = [&largest](QByteArrayView nal) {
        if (!isSps(nal))
            return true;
        const std::optional<CodedSize> size = spsSize(nal);
        if (size)
            widen(largest, *size);
        return size.has_value();
    };
    // libheif hands the data to its decoder in 4-byte lengths whatever the
    // configuration says: both ways are read.
    const int lengthSize = (uchar(hvcC[21]) & 3) + 1;
    if (!forEachConfigNalUnit(hvcC, widenBy) || !forEachNalUnit(data, 4, widenBy) ||
        (lengthSize != 4 && !forEachNalUnit(data, lengthSize, widenBy)))
        return Unexpected(unreadable("a sequence parameter set cannot be read"));
    if (!largest)
        return Unexpected(unreadable("there is no sequence parameter set"));
    const int depth = 8 + std::max(uchar(hvcC[17]) & 7, uchar(hvcC[18]) & 7);
    largest->bytesPerSample = depth > 8 ? 2 : 1;
    return *largest;
}

Result<CodedSize> av1CodedSize(QByteArrayView av1C, QByteArrayView data)
{
    if (av1C.size() < 4)
        return Unexpected(unreadable("its AV1 configuration is cut short"));
    std::optional<CodedSize> largest;
    const auto widenBy = [&largest](QByteArrayView payload) {
        const std::optional<CodedSize> size = sequenceHeaderSize(payload);
        if (size)
            widen(largest, *size);
        return size.has_value();
    };
    if (!forEachSequenceHeader(av1C.sliced(4), widenBy) || !forEachSequenceHeader(data, widenBy))
        return Unexpected(unreadable("a sequence header cannot be read"));
    if (!largest)
        return Unexpected(unreadable("there is no sequence header"));
    const uchar flags = uchar(av1C[2]);
    largest->bytesPerSample = flags & 0x40 ? 2 : 1;  // high bit depth
    largest->planes = flags & 0x10 ? 1 : 3;          // monochrome
    return *largest;
}
