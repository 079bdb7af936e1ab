// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture's own colour (an embedded ICC profile, or a PNG's gamma and
// primaries) turned into sRGB a row at a time, through lcms2. One transform is
// built per picture and used for all its rows. A profile refused here leaves
// the picture's samples as they are, as Qt's reader draws such a file.

#include "platform/expected.h"
#include "platform/handle.h"

#include <QByteArrayView>
#include <QColor>
#include <QtGlobal>

#include <optional>
#include <vector>

// How a row's samples lie in memory, 8 bits each.
enum class ColourSamples {
    Rgb,     // R, G, B
    Rgba,    // R, G, B, A (alpha kept, not premultiplied)
    Argb32,  // QRgb words as they lie in memory (alpha kept, not premultiplied)
    Grey,    // one sample
    Cmyk,    // C, M, Y, K, 255 full ink
    // C, M, Y, K, 0 full ink: as Adobe's encoders store CMYK JPEGs.
    InvertedCmyk,
};

// The white point and the red, green and blue primaries, as CIE xy.
struct Chromaticities {
    double whiteX = 0.3127, whiteY = 0.3290;
    double redX = 0.64, redY = 0.33;
    double greenX = 0.30, greenY = 0.60;
    double blueX = 0.15, blueY = 0.06;
};

struct ColourTransformTraits {
    using Type = void*;
    static Type invalidValue() noexcept { return nullptr; }
    static bool close(Type transform) noexcept;
};

class ColourTransform {
public:
    // The largest ICC profile Kelvo reads; real ones are a few KB, the
    // largest printer profiles about 3 MB.
    static constexpr qsizetype maxProfileBytes = 4 * 1024 * 1024;

    // From an embedded ICC profile. Fails with a reason when the profile is
    // broken, too large, or of a colour space other than the samples'.
    [[nodiscard]] static Result<ColourTransform> fromIcc(QByteArrayView profile, ColourSamples samples);
    // From a file gamma (PNG's gAMA over 100000: 0.45455 for sRGB's) and,
    // when given, the primaries; sRGB's primaries otherwise.
    [[nodiscard]] static Result<ColourTransform>
    fromGamma(double fileGamma, const std::optional<Chromaticities>& primaries, ColourSamples samples);

    // Converts `width` pixels of `samples` to sRGB in `argb`, not
    // premultiplied: alpha from Rgba and Argb32, opaque otherwise. Rows may not overlap.
    void toArgb(const uchar* samples, QRgb* argb, int width) const;

    // Converts QRgb words of a transform from Argb32 or Grey samples (a grey
    // row's words carry its sample thrice), alpha kept, into `srgb`.
    void argbToArgb(const QRgb* argb, QRgb* srgb, int width) const;

    [[nodiscard]] ColourSamples samples() const { return samples_; }

private:
    ColourTransform(UniqueHandle<ColourTransformTraits> transform, ColourSamples samples);
    // `profile` is lcms2's handle of the picture's profile, still its caller's.
    [[nodiscard]] static Result<ColourTransform> toSrgb(void* profile, ColourSamples samples);

    UniqueHandle<ColourTransformTraits> transform_;
    ColourSamples samples_;
    std::vector<QRgb> greyTable_;  // grey's 256 values in sRGB
};
