// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's colour turned into sRGB: profiles made here with lcms2 (and
// Ghostscript's CMYK profile, which ImageMagick brings), the expected sRGB
// values worked out from the curves' own formulas; broken or mismatched
// profiles refused with a reason.

#include "platform/image/colourprofile.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <vector>

#include <lcms2.h>

namespace {

using ProfileMaker = std::function<QByteArray()>;
using TransformMaker = std::function<Result<ColourTransform>()>;

// This is an installed system file, not a fixture of the suite: the rows that use cmykProfile()
// need it on the machine that runs them.
const QString kCmykProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// Takes over the profile handle and closes it, so a caller must not use or close it afterwards.
// What remains is the serialised profile, the form in which ColourTransform::fromIcc takes it.
QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // With a null buffer lcms2 only reports the size needed; the second call writes into a buffer
    // of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

QByteArray srgbProfile()
{
    return saved(cmsCreate_sRGBProfile());
}

// Adobe RGB (1998): sRGB's red and blue, a wider green, gamma 563/256.
QByteArray adobeRgbProfile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    // One curve serves all three channels, so it is freed once, not once for each entry, and only
    // after the profile has been serialised.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// With gamma 1 a sample is the light itself: 128 stands for 128/255, about 0.502 of full light,
// which sRGB encodes as 188.
QByteArray linearGreyProfile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    const QByteArray bytes = saved(cmsCreateGrayProfile(&white, curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A missing file ends the whole run through qFatal instead of failing or skipping a single row.
QByteArray cmykProfile()
{
    QFile file(kCmykProfile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s is missing: install imagemagick (install-deps.sh test)", qPrintable(kCmykProfile));
    return file.readAll();
}

// sRGB's encoding of a linear light `linear` in [0, 1], as 8 bits.
int srgbEncoded(double linear)
{
    // The straight piece covers the darkest light, where the power curve less 0.055 would fall
    // below zero. Of the 8-bit linear samples only 0 lands there: 1/255 is about 0.0039, already
    // past 0.0031308.
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Decodes the sample with a plain power curve, then encodes the light again as sRGB. For 128 and
// gamma 2.2 the light is about 0.22, which gives 129.
int gammaDecodedAsSrgb(int sample, double gamma)
{
    return srgbEncoded(std::pow(sample / 255.0, gamma));
}

// The profile is built when the returned maker is called, not when the row is added. Both
// arguments are captured by value because the maker outlives this call.
TransformMaker fromIcc(ProfileMaker profile, ColourSamples samples)
{
    return [=] { return ColourTransform::fromIcc(profile(), samples); };
}

// Passes no chromaticities, so these rows give the transform nothing but the file's gamma to work
// from.
TransformMaker fromGamma(double fileGamma, ColourSamples samples)
{
    return [=] { return ColourTransform::fromGamma(fileGamma, std::nullopt, samples); };
}

}  // namespace

// The macro specialises a Qt template, so it has to stand outside the anonymous namespace and
// ahead of the addColumn and QFETCH uses of the type.
Q_DECLARE_METATYPE(TransformMaker)

class ColourProfileTest : public QObject {
    Q_OBJECT

private slots:
    void convertsToSrgb_data();
    void convertsToSrgb();
    void refusesWithAReason_data();
    void refusesWithAReason();
    void convertsWholeRows();
};

// Each row holds one pixel in the byte layout its ColourSamples value names, and the sRGB word it
// should become.
void ColourProfileTest::convertsToSrgb_data()
{
    QTest::addColumn<TransformMaker>("transform");
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<QRgb>("expected");
    // lcms2 works 8-bit transforms through a table: off by one at most.
    QTest::addColumn<int>("tolerance");

    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray b;
        for (const int v : values)
            b.append(char(v));
        return b;
    };
    const int linear128 = srgbEncoded(128 / 255.0);
    QTest::newRow("sRGB profile keeps sRGB")
        << fromIcc(srgbProfile, ColourSamples::Rgb) << bytes({200, 100, 50}) << qRgb(200, 100, 50) << 1;
    // Equal channels stay neutral, so only the curve matters here and the primaries drop out: 128
    // becomes 129.
    QTest::newRow("Adobe RGB grey by its gamma")
        << fromIcc(adobeRgbProfile, ColourSamples::Rgb) << bytes({128, 128, 128})
        << qRgb(gammaDecodedAsSrgb(128, 563.0 / 256), gammaDecodedAsSrgb(128, 563.0 / 256),
                gammaDecodedAsSrgb(128, 563.0 / 256))
        << 1;
    // Both spaces put red at the same chromaticity, so green and blue stay 0. Adobe RGB's full red
    // is brighter than sRGB's and is clipped to 255.
    QTest::newRow("Adobe RGB red is sRGB red")
        << fromIcc(adobeRgbProfile, ColourSamples::Rgb) << bytes({255, 0, 0}) << qRgb(255, 0, 0) << 1;
    QTest::newRow("alpha kept as it is") << fromIcc(srgbProfile, ColourSamples::Rgba) << bytes({10, 20, 30, 77})
                                         << qRgba(10, 20, 30, 77) << 1;
    QTest::newRow("linear grey profile") << fromIcc(linearGreyProfile, ColourSamples::Grey) << bytes({128})
                                         << qRgb(linear128, linear128, linear128) << 1;
    QTest::newRow("CMYK without ink is white")
        << fromIcc(cmykProfile, ColourSamples::Cmyk) << bytes({0, 0, 0, 0}) << qRgb(255, 255, 255) << 1;
    // Here 255 means no ink, the reverse of the row above, yet both must come out white.
    QTest::newRow("Adobe's inverted CMYK without ink is white")
        << fromIcc(cmykProfile, ColourSamples::InvertedCmyk) << bytes({255, 255, 255, 255}) << qRgb(255, 255, 255) << 1;
    QTest::newRow("file gamma 1 is linear light") << fromGamma(1.0, ColourSamples::Rgb) << bytes({128, 64, 255})
                                                  << qRgb(linear128, srgbEncoded(64 / 255.0), 255) << 1;
    // The sRGB curve is steep near black: linear 1 becomes 13 and linear 4 becomes 34, so a small
    // error in the light shows as whole steps in the result.
    const int linear1 = srgbEncoded(1 / 255.0);
    const int linear4 = srgbEncoded(4 / 255.0);
    QTest::newRow("linear grey near black")
        << fromIcc(linearGreyProfile, ColourSamples::Grey) << bytes({1}) << qRgb(linear1, linear1, linear1) << 1;
    QTest::newRow("file gamma 1 near black")
        << fromGamma(1.0, ColourSamples::Rgb) << bytes({1, 4, 0}) << qRgb(linear1, linear4, 0) << 2;
    // The pixel is passed as the word's own bytes in memory, so the row holds for either byte
    // order. QByteArray copies them, so the local need not outlive this function.
    const QRgb word = qRgba(10, 20, 30, 77);
    QTest::newRow("QRgb words keep their alpha")
        << fromIcc(srgbProfile, ColourSamples::Argb32) << QByteArray(reinterpret_cast<const char*>(&word), sizeof(word))
        << word << 1;
    QTest::newRow("file gamma 1 on grey")
        << fromGamma(1.0, ColourSamples::Grey) << bytes({128}) << qRgb(linear128, linear128, linear128) << 1;
    // The file's gamma is the encoding exponent, so decoding uses its inverse: 1/0.45455 is about
    // 2.2.
    QTest::newRow("file gamma 1/2.2") << fromGamma(0.45455, ColourSamples::Rgb) << bytes({128, 128, 128})
                                      << qRgb(gammaDecodedAsSrgb(128, 2.2), gammaDecodedAsSrgb(128, 2.2),
                                              gammaDecodedAsSrgb(128, 2.2))
                                      << 1;
}

void ColourProfileTest::convertsToSrgb()
{
    QFETCH(TransformMaker, transform);
    QFETCH(QByteArray, samples);
    QFETCH(QRgb, expected);
    QFETCH(int, tolerance);

    const auto made = transform();
    QVERIFY2(made.has_value(), qPrintable(made.error_or(QString())));
    // Starts from a value no row expects, so a transform that leaves the word or its alpha
    // untouched fails.
    QRgb argb = 0x12345678;
    made->toArgb(reinterpret_cast<const uchar*>(samples.constData()), &argb, 1);
    const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    // The tolerance covers the colour channels only; alpha must match exactly.
    QVERIFY2(near(qRed(argb), qRed(expected)) && near(qGreen(argb), qGreen(expected)) &&
                 near(qBlue(argb), qBlue(expected)) && qAlpha(argb) == qAlpha(expected),
             qPrintable(QStringLiteral("%1 for %2").arg(argb, 8, 16).arg(expected, 8, 16)));
}

void ColourProfileTest::refusesWithAReason_data()
{
    QTest::addColumn<TransformMaker>("transform");

    const QByteArray srgb = srgbProfile();
    // The sRGB profile with its tag table's offsets pointing past its end.
    QByteArray badTags = srgb;
    // A 128-byte ICC header and a 4-byte tag count come before the 12-byte entries, and an entry's
    // offset follows its 4-byte signature. The nine writes therefore start at byte 136 and end
    // with the one at 232. Writing through data() detaches the copy, so srgb stays intact for the
    // other rows.
    for (int tag = 0; tag < 9; ++tag)
        qToBigEndian<quint32>(0x7ffffff0u, badTags.data() + 132 + 12 * tag + 4);
    const auto icc = [](QByteArray bytes, ColourSamples samples) -> TransformMaker {
        return [=] { return ColourTransform::fromIcc(bytes, samples); };
    };
    QTest::newRow("empty") << icc({}, ColourSamples::Rgb);
    QTest::newRow("cut short") << icc(srgb.left(100), ColourSamples::Rgb);
    QTest::newRow("not a profile") << icc(QByteArray(4096, 'U'), ColourSamples::Rgb);
    QTest::newRow("tags outside the profile") << icc(badTags, ColourSamples::Rgb);
    // A valid profile padded with as many zeros as the limit allows, so the total passes the limit
    // by the profile's own length.
    QTest::newRow("larger than the limit")
        << icc(srgb + QByteArray(ColourTransform::maxProfileBytes, '\0'), ColourSamples::Rgb);
    QTest::newRow("grey profile for RGB pixels") << icc(linearGreyProfile(), ColourSamples::Rgb);
    QTest::newRow("RGB profile for CMYK pixels") << icc(srgb, ColourSamples::Cmyk);
    // Unlike the makers above, this reads the CMYK file while the rows are being added.
    QTest::newRow("CMYK profile for grey pixels") << icc(cmykProfile(), ColourSamples::Grey);
    const auto gamma = [](double value, ColourSamples samples) -> TransformMaker {
        return [=] { return ColourTransform::fromGamma(value, std::nullopt, samples); };
    };
    QTest::newRow("gamma zero") << gamma(0.0, ColourSamples::Rgb);
    QTest::newRow("gamma not a number") << gamma(std::nan(""), ColourSamples::Rgb);
    QTest::newRow("gamma for CMYK") << gamma(0.45455, ColourSamples::Cmyk);
    // Three primaries on one point span no triangle, so the matrix from RGB to XYZ has no inverse.
    Chromaticities flat;
    flat.redX = flat.greenX = flat.blueX = 0.3;
    flat.redY = flat.greenY = flat.blueY = 0.3;
    QTest::newRow("primaries on one point")
        << TransformMaker([=] { return ColourTransform::fromGamma(0.45455, flat, ColourSamples::Rgb); });
}

void ColourProfileTest::refusesWithAReason()
{
    QFETCH(TransformMaker, transform);

    const auto made = transform();
    QVERIFY(!made.has_value());
    QVERIFY(!made.error().isEmpty());
}

// A row converts as its pixels would one by one, the last one included.
void ColourProfileTest::convertsWholeRows()
{
    const auto transform = ColourTransform::fromIcc(adobeRgbProfile(), ColourSamples::Rgb);
    QVERIFY(transform.has_value());
    // At three bytes a pixel the row is 771 bytes long.
    constexpr int kWidth = 257;
    std::vector<uchar> row(kWidth * 3);
    // Steps of 7 wrap modulo 256 and pass through every byte value. Pixel x starts at 21x modulo
    // 256, so the first 256 pixels all differ and the last one repeats the first.
    for (int i = 0; i < int(row.size()); ++i)
        row[i] = uchar(i * 7);
    // The extra word past the row is a guard: it must still hold its pattern after the conversion,
    // or toArgb wrote beyond the width it was given.
    std::vector<QRgb> whole(kWidth + 1, 0xdeadbeef);
    transform->toArgb(row.data(), whole.data(), kWidth);
    QCOMPARE(whole[kWidth], QRgb(0xdeadbeef));
    for (int x = 0; x < kWidth; ++x) {
        QRgb one = 0;
        transform->toArgb(row.data() + 3 * x, &one, 1);
        QCOMPARE(whole[x], one);
    }
}

QTEST_GUILESS_MAIN(ColourProfileTest)
#include "tst_colourprofile.moc"
