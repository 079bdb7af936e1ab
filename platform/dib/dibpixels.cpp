// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dib/dibpixels.h"

#include <bit>
#include <optional>

namespace {

constexpr quint32 kOpaque = 0xFF000000u;

// A field of `bits` bits spans 0..255 exactly: 5-bit 31 is 255, 16 is 132.
quint32 scaleField(quint64 value, int bits)
{
    if (bits == 0)
        return 0;
    const quint64 max = (quint64(1) << bits) - 1;
    return quint32((value * 255 + max / 2) / max);
}

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

using Palette = decltype(DibFormat::palette);

inline void convertIndex1(const uchar* src, int phase, int count, const Palette& palette, quint32* out)
{
    for (int i = 0; i < count; ++i) {
        const int bit = phase + i;
        out[i] = palette[(src[bit >> 3] >> (7 - (bit & 7))) & 1];
    }
}

inline void convertIndex4(const uchar* src, int phase, int count, const Palette& palette, quint32* out)
{
    for (int i = 0; i < count; ++i) {
        const int nibble = phase + i;
        const uchar byte = src[nibble >> 1];
        out[i] = palette[(nibble & 1) ? byte & 0x0F : byte >> 4];
    }
}

// Blue, green, red in the first three of every `Step` bytes.
template <int Step> inline void convertBgr(const uchar* src, int count, quint32* out)
{
    for (int i = 0; i < count; ++i, src += Step)
        out[i] = kOpaque | quint32(src[2]) << 16 | quint32(src[1]) << 8 | src[0];
}

}  // namespace

quint32 DibPixelConverter::Channel::from(quint32 pixel) const
{
    const quint32 value = (pixel & mask) >> shift;
    return lut.empty() ? scaleField(value, bits) : lut[value];
}

DibPixelConverter::Channel DibPixelConverter::Channel::forMask(quint32 mask)
{
    Channel c;
    c.mask = mask;
    c.shift = mask ? std::countr_zero(mask) : 0;
    c.bits = std::popcount(mask);
    if (c.bits <= 16) {
        c.lut.resize(size_t(1) << c.bits);
        for (quint32 v = 0; v < c.lut.size(); ++v)
            c.lut[v] = uchar(scaleField(v, c.bits));
    }
    return c;
}

std::optional<DibPixelConverter::Kind> DibPixelConverter::kindWithoutMasks(int bitCount)
{
    switch (bitCount) {
    case 1:
        return Kind::Index1;
    case 4:
        return Kind::Index4;
    case 8:
        return Kind::Index8;
    case 24:
        return Kind::Bgr24;
    default:
        return std::nullopt;
    }
}

void DibPixelConverter::fillLut16()
{
    lut16_.resize(65536);
    for (quint32 v = 0; v < 65536; ++v)
        lut16_[v] = kOpaque | channels_[0].from(v) << 16 | channels_[1].from(v) << 8 | channels_[2].from(v);
}

DibPixelConverter::DibPixelConverter(const DibFormat& format) : format_(format)
{
    if (const std::optional<Kind> kind = kindWithoutMasks(format.header.bitCount)) {
        kind_ = *kind;
        return;
    }
    for (size_t i = 0; i < 3; ++i)
        channels_[i] = Channel::forMask(format.masks[i]);
    if (format.header.bitCount == 16) {
        kind_ = Kind::Masked16;
        fillLut16();
        return;
    }
    const bool plain = format.masks == std::array<quint32, 3>{0xFF0000, 0xFF00, 0xFF};
    kind_ = plain ? Kind::Bgr32 : Kind::Masked32;
}

int DibPixelConverter::plainBgrStep() const
{
    return kind_ == Kind::Bgr24 ? 3 : kind_ == Kind::Bgr32 ? 4 : 0;
}

void DibPixelConverter::convert(const uchar* src, int phase, int count, quint32* out) const
{
    const Palette& palette = format_.palette;
    switch (kind_) {
    case Kind::Index1:
        convertIndex1(src, phase, count, palette, out);
        break;
    case Kind::Index4:
        convertIndex4(src, phase, count, palette, out);
        break;
    case Kind::Index8:
        for (int i = 0; i < count; ++i)
            out[i] = palette[src[i]];
        break;
    case Kind::Masked16:
        for (int i = 0; i < count; ++i)
            out[i] = lut16_[quint32(src[2 * i]) | quint32(src[2 * i + 1]) << 8];
        break;
    case Kind::Bgr24:
        convertBgr<3>(src, count, out);
        break;
    case Kind::Bgr32:
        convertBgr<4>(src, count, out);
        break;
    case Kind::Masked32:
        convertMasked32(src, count, out);
        break;
    }
}

void DibPixelConverter::convertMasked32(const uchar* src, int count, quint32* out) const
{
    for (int i = 0; i < count; ++i, src += 4) {
        const quint32 pixel = le32(src);
        out[i] = kOpaque | channels_[0].from(pixel) << 16 | channels_[1].from(pixel) << 8 | channels_[2].from(pixel);
    }
}
