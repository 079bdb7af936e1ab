// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/colourprofile.h"

#include <array>
#include <numeric>

#include <lcms2.h>

namespace {

using Profile = UniqueHandle<PointerTraits<void, cmsCloseProfile>>;

// QRgb as it lies in memory, alpha always present.
constexpr cmsUInt32Number kArgbFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;

// toSrgb uses this to decide whether lcms2 copies alpha, and toArgb to decide whether it must fill
// alpha in, so both follow one answer.
bool hasAlpha(ColourSamples samples)
{
    return samples == ColourSamples::Rgba || samples == ColourSamples::Argb32;
}

cmsUInt32Number inputFormat(ColourSamples samples)
{
    switch (samples) {
    case ColourSamples::Rgb:
        return TYPE_RGB_8;
    case ColourSamples::Rgba:
        return TYPE_RGBA_8;
    case ColourSamples::Argb32:
        return kArgbFormat;
    case ColourSamples::Grey:
        return TYPE_GRAY_8;
    case ColourSamples::Cmyk:
        return TYPE_CMYK_8;
    case ColourSamples::InvertedCmyk:
        return TYPE_CMYK_8_REV;
    }
    // Reached only by a value outside the enum, since each named layout returns above.
    return TYPE_RGB_8;
}

// The space a profile must be in to fit the samples. Both ink orders count as CMYK here, because
// inputFormat alone tells them apart.
cmsColorSpaceSignature colourSpace(ColourSamples samples)
{
    switch (samples) {
    case ColourSamples::Grey:
        return cmsSigGrayData;
    case ColourSamples::Cmyk:
    case ColourSamples::InvertedCmyk:
        return cmsSigCmykData;
    case ColourSamples::Rgb:
    case ColourSamples::Rgba:
    case ColourSamples::Argb32:
        break;
    }
    return cmsSigRgbData;
}

}  // namespace

bool ColourTransformTraits::close(Type transform) noexcept
{
    cmsDeleteTransform(transform);
    return true;
}

ColourTransform::ColourTransform(UniqueHandle<ColourTransformTraits> transform, ColourSamples samples)
    : transform_(std::move(transform)), samples_(samples)
{
}

// The one way from a picture's profile to sRGB, perceptual as Kelvo draws
// photographs.
Result<ColourTransform> ColourTransform::toSrgb(void* from, ColourSamples samples)
{
    // Closed on return, which is fine: a finished lcms2 transform no longer needs the profiles it
    // was made from.
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb)
        return Unexpected(QStringLiteral("The sRGB colour profile could not be made."));
    // lcms2's optimised grey pipeline is up to 10 levels off near black;
    // grey is converted through a table of its 256 values instead.
    const bool grey = samples == ColourSamples::Grey;
    // Going without optimisation is slower, but grey pays for it on only 256 pixels per picture.
    const cmsUInt32Number flags = (hasAlpha(samples) ? cmsFLAGS_COPY_ALPHA : 0) | (grey ? cmsFLAGS_NOOPTIMIZE : 0);
    UniqueHandle<ColourTransformTraits> transform(
        cmsCreateTransform(from, inputFormat(samples), srgb.get(), kArgbFormat, INTENT_PERCEPTUAL, flags));
    if (!transform)
        return Unexpected(QStringLiteral("The picture's colour profile cannot be converted to sRGB."));
    ColourTransform made(std::move(transform), samples);
    if (grey) {
        std::array<uchar, 256> values{};
        std::iota(values.begin(), values.end(), 0);
        std::vector<QRgb> table(values.size());
        // made.greyTable_ is still empty here, so this call goes through lcms2 and leaves opaque
        // entries. Filling the member in place would make toArgb look values up in the unfinished
        // table.
        made.toArgb(values.data(), table.data(), int(values.size()));
        made.greyTable_ = std::move(table);
    }
    return made;
}

Result<ColourTransform> ColourTransform::fromIcc(QByteArrayView icc, ColourSamples samples)
{
    // Checked before the size is narrowed to 32 bits below. The shift turns bytes into megabytes:
    // 4194304 >> 20 is 4.
    if (icc.size() > maxProfileBytes)
        return Unexpected(
            QStringLiteral("The picture's colour profile is larger than %1 MB.").arg(maxProfileBytes >> 20));
    // 128 bytes of header and 4 of tag count make 132.
    if (icc.size() < 132)  // an ICC header and its tag count
        return Unexpected(QStringLiteral("The picture's colour profile is cut short."));
    const Profile profile(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
    if (!profile)
        return Unexpected(QStringLiteral("The picture's colour profile is damaged."));
    // An RGB profile on grey samples, for example, stops here with its own reason instead of the
    // general one from toSrgb.
    if (cmsGetColorSpace(profile.get()) != colourSpace(samples))
        return Unexpected(QStringLiteral("The picture's colour profile is for another colour space than its pixels."));
    return toSrgb(profile.get(), samples);
}

Result<ColourTransform> ColourTransform::fromGamma(double fileGamma, const std::optional<Chromaticities>& primaries,
                                                   ColourSamples samples)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(fileGamma > 0.0 && fileGamma <= 100.0))
        return Unexpected(QStringLiteral("The picture's gamma is out of range."));
    if (samples == ColourSamples::Cmyk || samples == ColourSamples::InvertedCmyk)
        return Unexpected(QStringLiteral("The picture's colour profile is for another colour space than its pixels."));
    const Chromaticities c = primaries.value_or(Chromaticities{});
    const cmsCIExyY white{c.whiteX, c.whiteY, 1.0};
    const cmsCIExyYTRIPLE rgb{{c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
    using ToneCurve = UniqueHandle<PointerTraits<cmsToneCurve, cmsFreeToneCurve>>;
    // A file gamma is the exponent samples were encoded with, and the profile's curve needs the
    // one that decodes them: 0.45455 gives about 2.2.
    const ToneCurve curve(cmsBuildGamma(nullptr, 1.0 / fileGamma));
    if (!curve)
        return Unexpected(QStringLiteral("The picture's gamma is out of range."));
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    // A grey profile takes only the white point and the curve; the red, green and blue primaries
    // play no part in it.
    const Profile profile(samples == ColourSamples::Grey ? cmsCreateGrayProfile(&white, curve.get())
                                                         : cmsCreateRGBProfile(&white, &rgb, curves));
    if (!profile)
        return Unexpected(QStringLiteral("The picture's primaries are out of range."));
    return toSrgb(profile.get(), samples);
}

void ColourTransform::toArgb(const uchar* samples, QRgb* argb, int width) const
{
    // A negative width cast to lcms2's unsigned count would become billions of pixels.
    if (width <= 0)
        return;
    // Only grey transforms have a table, and its entries are already opaque, so neither lcms2 nor
    // the alpha loop below is needed.
    if (!greyTable_.empty()) {
        for (int x = 0; x < width; ++x)
            argb[x] = greyTable_[samples[x]];
        return;
    }
    cmsDoTransform(transform_.get(), samples, argb, cmsUInt32Number(width));
    // lcms2 leaves an alpha it was not given as it found it.
    if (!hasAlpha(samples_)) {
        // The OR gives full alpha whatever the buffer held before: 0x12 becomes 0xff, and the
        // colour bits stay.
        for (int x = 0; x < width; ++x)
            argb[x] |= 0xff000000u;
    }
}

void ColourTransform::argbToArgb(const QRgb* argb, QRgb* srgb, int width) const
{
    // Only these two kinds work on whole QRgb words; the other layouts would be read with the
    // wrong bytes per pixel or channel order.
    Q_ASSERT(samples_ == ColourSamples::Argb32 || samples_ == ColourSamples::Grey);
    if (greyTable_.empty()) {
        toArgb(reinterpret_cast<const uchar*>(argb), srgb, width);
        return;
    }
    // The table's own alpha is masked off and the source's put back: 0x80404040 takes the colour
    // of entry 0x40 and keeps alpha 0x80. Green stands for all three equal channels.
    for (int x = 0; x < width; ++x)
        srgb[x] = (greyTable_[qGreen(argb[x])] & 0x00FFFFFFu) | (argb[x] & 0xFF000000u);
}
