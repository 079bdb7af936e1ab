// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ImageMagick's convert as the picture suites' independent decoder and
// fixture maker: what a picture file shows, in display orientation, decoded
// by code that is not Qt's, and compared with what Kelvo's image source gives.

#include "platform/image/imagesource.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QRgba64>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

// The master picture the readers' suites make their fixtures from: odd, and
// no multiple of a JPEG block; a third of it whole.
constexpr QSize kMasterSize(63, 45);
// The scaled sizes their parts tables ask of it.
constexpr QSize kTwoFifthsOfMaster(25, 18);     // 63 x 45 by 2/5
constexpr QSize kFiveSeventhsOfMaster(45, 32);  // by about 5/7

// One case of a parts table: the size the picture is scaled to, and the part.
struct PartCase {
    const char* name;
    QSize scaled;
    QRect part;
};

// A row "FIXTURE, CASE" for every fixture and case, to the columns fixture
// (QString), scaled (QSize) and part (QRect) that the table adds.
template <size_t N> void addPartRows(const QStringList& fixtures, const PartCase (&cases)[N])
{
    for (const QString& fixture : fixtures) {
        for (const PartCase& c : cases)
            QTest::addRow("%s, %s", qPrintable(fixture), c.name) << fixture << c.scaled << c.part;
    }
}

// Why a damaged picture still gave something: empty when both reads failed,
// the full-size one with a reason that starts with `reason`.
inline QString readsRefused(ImageSource& source, const QString& reason)
{
    QImage whole;
    if (source.readRectInto(QRect(QPoint(0, 0), source.size()), whole))
        return QStringLiteral("the whole picture decoded");
    if (!source.errorString().startsWith(reason))
        return QStringLiteral("the reason is \"%1\"").arg(source.errorString());
    if (!source.readScaledPart(QSize(20, 15), QRect(0, 0, 20, 15)).isNull())
        return QStringLiteral("a scaled part decoded");
    if (source.errorString().isEmpty())
        return QStringLiteral("a scaled part failed with no reason");
    return {};
}

// A picture whose pixels tell where they lie, in steps larger than JPEG's
// tolerance, so that a shifted, turned or mirrored read shows; smooth, so
// that a scaled read compares with a box average. With alpha, a clear corner
// and opacity falling down the picture.
inline QImage gradedPicture(QSize size, bool alpha = true)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = !alpha ? 255 : x < 5 && y < 5 ? 0 : 255 - 4 * y;
            image.setPixel(x, y, qRgba(4 * x, 5 * y, 2 * (x + y), a));
        }
    }
    return image;
}

// Runs convert with `arguments` in `directory`; its standard output, or the
// reason it failed in `error`.
inline QByteArray runConvert(const QStringList& arguments, const QString& directory, QString* error)
{
    QProcess convert;
    convert.setWorkingDirectory(directory);
    convert.start(QStringLiteral("convert"), arguments);
    if (!convert.waitForFinished(60000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0) {
        *error = QStringLiteral("convert %1: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), convert.errorString(),
                          QString::fromLocal8Bit(convert.readAllStandardError()));
        return {};
    }
    return convert.readAllStandardOutput();
}

// Qt's premultiplied pixel for convert's 16-bit samples of a picture whose
// samples have `depth` bits: 8-bit ones are premultiplied as 8-bit, deeper
// ones before they are rounded to 8 bits, as qPremultiply does each.
inline QRgb premultiplied(const quint16* rgba, int depth)
{
    if (depth <= 8)
        return qPremultiply(qRgba(rgba[0] / 257, rgba[1] / 257, rgba[2] / 257, rgba[3] / 257));
    return qPremultiply(QRgba64::fromRgba64(rgba[0], rgba[1], rgba[2], rgba[3])).toArgb32();
}

// The first frame of the picture at `path` as convert shows it (EXIF
// orientation applied; `options`, a colour profile to convert to, say), premultiplied the way Qt does, so that it
// compares with an image source's output; null, with the reason, on failure.
inline QImage independentDecode(const QString& path, QString* error, const QStringList& options = {})
{
    const QStringList frame = QStringList{path + QStringLiteral("[0]")} + options;
    const QStringList geometry =
        QString::fromLatin1(runConvert(frame + QStringList{QStringLiteral("-auto-orient"), QStringLiteral("-format"),
                                                           QStringLiteral("%w %h %z"), QStringLiteral("info:")},
                                       {}, error))
            .split(QLatin1Char(' '));
    // rgba:- passes the real pixels: no background is put behind transparent
    // ones. The samples as stored, 16-bit, so that rounding them is Qt's.
    const QByteArray rgba =
        runConvert(frame + QStringList{QStringLiteral("-auto-orient"), QStringLiteral("-depth"), QStringLiteral("16"),
                                       QStringLiteral("-endian"), QStringLiteral("LSB"), QStringLiteral("rgba:-")},
                   {}, error);
    const int width = geometry.value(0).toInt();
    const int height = geometry.value(1).toInt();
    const int depth = geometry.value(2).toInt();
    if (width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 8) {
        if (error->isEmpty())
            *error = QStringLiteral("convert gave %1 bytes for %2").arg(rgba.size()).arg(geometry.join(' '));
        return {};
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const auto* samples = reinterpret_cast<const quint16*>(rgba.constData());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, samples += 4)
            line[x] = premultiplied(samples, depth);
    }
    return image;
}

// The largest difference of one channel between two pixels.
inline int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The first pixel where `actual` differs from `expected` by more than
// `tolerance` in a channel, and the largest difference; empty when none does.
inline QString firstDifference(const QImage& actual, const QImage& expected, int tolerance)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    QString first;
    int largest = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            const int distance = channelDistance(a, e);
            largest = std::max(largest, distance);
            if (distance > tolerance && first.isEmpty())
                first = QStringLiteral("(%1, %2) #%3, not #%4")
                            .arg(x)
                            .arg(y)
                            .arg(a, 8, 16, QLatin1Char('0'))
                            .arg(e, 8, 16, QLatin1Char('0'));
        }
    }
    return first.isEmpty() ? QString() : first + QStringLiteral(" (largest difference %1)").arg(largest);
}

// The weights of the source pixels [0, source) that target pixel `t` of
// `target` covers: the exact overlap of the two spans.
inline double overlap(int s, int t, int source, int target)
{
    const double from = double(t) * source / target;
    const double to = double(t + 1) * source / target;
    return std::max(0.0, std::min(to, double(s + 1)) - std::max(from, double(s)));
}

// `image` (premultiplied) shrunk to `size` by exact area averages.
inline QImage areaAverage(const QImage& image, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            std::array<double, 4> sum{};
            double weights = 0;
            for (int sy = 0; sy < image.height(); ++sy) {
                const double wy = overlap(sy, y, image.height(), size.height());
                for (int sx = 0; wy > 0 && sx < image.width(); ++sx) {
                    const double w = wy * overlap(sx, x, image.width(), size.width());
                    const QRgb p = image.pixel(sx, sy);
                    sum = {sum[0] + w * qRed(p), sum[1] + w * qGreen(p), sum[2] + w * qBlue(p), sum[3] + w * qAlpha(p)};
                    weights += w;
                }
            }
            const auto mean = [&](double s) { return int(std::lround(s / weights)); };
            out.setPixel(x, y, qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])));
        }
    }
    return out;
}

// How `source`'s read of `part` of the picture scaled to `scaled` differs
// from convert's `decoded`, area-averaged (rounding of the fixed-point sums:
// 2); at full size the pixels themselves, by readRectInto too, within
// `tolerance` where two decoders may round differently. Empty when they
// agree.
inline QString partDifference(ImageSource& source, const QImage& decoded, QSize scaled, QRect part, int tolerance = 0)
{
    if (source.size() != decoded.size())
        return QStringLiteral("the sizes differ");
    const bool fullSize = scaled == decoded.size();
    const QImage expected = fullSize ? decoded : areaAverage(decoded, scaled);
    const QImage read = source.readScaledPart(scaled, part);
    if (read.isNull() || read.format() != ImageSource::imageFormat)
        return QStringLiteral("not read: ") + source.errorString();
    QString difference = firstDifference(read, expected.copy(part), tolerance + (fullSize ? 0 : 2));
    QImage into;
    if (difference.isEmpty() && fullSize)
        difference = source.readRectInto(part, into) ? firstDifference(into, decoded.copy(part), tolerance)
                                                     : QStringLiteral("not read: ") + source.errorString();
    return difference;
}

// How `source`'s reads of `region` in bands of `rows` rows, after willRead
// announces it as the composer does, differ from `decoded` (within
// `tolerance`). Half way down, a band of other columns comes between two
// bands: what a reader kept for the region's columns may not answer it.
// Empty when they agree.
inline QString bandsDifference(ImageSource& source, const QImage& decoded, QRect region, int rows, int tolerance)
{
    source.willRead(region);
    QImage band;
    const auto differenceIn = [&](QRect rect) {
        return source.readRectInto(rect, band) ? firstDifference(band, decoded.copy(rect), tolerance)
                                               : QStringLiteral("not read: ") + source.errorString();
    };
    const int middle = region.top() + region.height() / 2;
    bool otherRead = false;
    for (int top = region.top(); top <= region.bottom(); top += rows) {
        const QRect rect(region.left(), top, region.width(), std::min(rows, region.bottom() + 1 - top));
        if (const QString difference = differenceIn(rect); !difference.isEmpty())
            return QStringLiteral("band at %1: ").arg(top) + difference;
        const QRect other =
            QRect(0, top + rows, std::max(1, region.left() + region.width() / 2), rows) & decoded.rect();
        if (otherRead || top + rows < middle || other.isEmpty() || other.width() == region.width())
            continue;
        otherRead = true;
        if (const QString difference = differenceIn(other); !difference.isEmpty())
            return QStringLiteral("other columns at %1: ").arg(other.top()) + difference;
    }
    return {};
}
