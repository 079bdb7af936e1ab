// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns stored bitmap pixels into premultiplied ARGB. Stored pixels are always
// opaque; only RLE data can leave pixels out, and those are transparent.

#include "platform/dib/dibformat.h"

#include <optional>
#include <vector>

class DibPixelConverter {
public:
    explicit DibPixelConverter(const DibFormat& format);

    // Converts `count` pixels; the first is pixel `phase` of the byte at `src`
    // (non-zero only below 8 bits per pixel).
    void convert(const uchar* src, int phase, int count, quint32* out) const;
    // Bytes per pixel when the stored bytes are blue, green, red in that
    // order, as the scaler's fast path reads them; 0 otherwise.
    [[nodiscard]] int plainBgrStep() const;

private:
    struct Channel {
        quint32 mask = 0;
        int shift = 0;
        int bits = 0;
        std::vector<uchar> lut;  // scaled values for fields up to 16 bits
        [[nodiscard]] quint32 from(quint32 pixel) const;
        [[nodiscard]] static Channel forMask(quint32 mask);
    };
    enum class Kind { Index1, Index4, Index8, Masked16, Bgr24, Bgr32, Masked32 };

    // The kind of the bit counts that need no masks (palettes and 24 bits).
    [[nodiscard]] static std::optional<Kind> kindWithoutMasks(int bitCount);
    // Every 16-bit pixel value converted once, through the channels.
    void fillLut16();

    void convertMasked32(const uchar* src, int count, quint32* out) const;

    Kind kind_ = Kind::Index8;
    const DibFormat& format_;
    std::array<Channel, 3> channels_;
    std::vector<quint32> lut16_;  // every 16-bit pixel value, converted
};
