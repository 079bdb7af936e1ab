#include "previewmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

double PreviewPosition(int origin, float previewScale, double twipsPerPixel)
{
    return double(float(origin) * previewScale) * twipsPerPixel;
}

int OriginFromPosition(double position, float previewScale, double twipsPerPixel)
{
    const double quotient = position / double(previewScale) / twipsPerPixel;
    if (!std::isfinite(quotient))
        return 0;
    const double nearest = std::nearbyint(quotient);
    // Single-precision products are off by a few parts in 10^7 of the value.
    const double hair = 1e-4 + 1e-6 * std::fabs(quotient);
    const double whole = std::fabs(quotient - nearest) < hair ? nearest : std::trunc(quotient);
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return int(std::clamp(whole, lowest, highest));
}

QString Str(qint64 value)
{
    return (value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value);
}

// Whole numbers below 10^15 in full; others with 15 significant digits, the
// exponent as E+nn, and no 0 before the decimal point.
QString Str(double value)
{
    if (std::isnan(value))
        return QStringLiteral(" NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral(" Infinity");
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return Str(qint64(value));
    QString text = QString::number(std::fabs(value), 'g', 15).toUpper();
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + text;
}
