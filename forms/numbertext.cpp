// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

#include <cmath>

QString Str(qint64 value)
{
    return (value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value);
}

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
