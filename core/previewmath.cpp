// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/previewmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

double previewPosition(int origin, float previewScale, double twipsPerPixel)
{
    return double(float(origin) * previewScale) * twipsPerPixel;
}

int originFromPosition(double position, float previewScale, double twipsPerPixel)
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

double centredPosition(double containerLength, double itemLength)
{
    return (containerLength - itemLength) / 2;
}

int steppedOrigin(int origin, int step)
{
    // Wide enough that neither an origin nor a step overflows.
    qint64 moved = qint64(origin) + step;
    if (moved == 0)
        moved = step > 0 ? 1 : -1;
    return int(std::clamp<qint64>(moved, MinOrigin, MaxOrigin));
}

CentredOrigin originCentredOn(int monitorStart, int monitorLength, int bitmapLength)
{
    // Twice the exact origin, so that a half pixel is kept in whole numbers.
    const qint64 twice = 2 * qint64(monitorStart) + qint64(monitorLength) - bitmapLength;
    const qint64 whole = twice / 2;  // C++ division truncates toward zero, as the desktop does
    if (whole != 0)
        return {int(std::clamp<qint64>(whole, MinOrigin, MaxOrigin)), false};
    return {twice < 0 ? -1 : 1, true};
}
