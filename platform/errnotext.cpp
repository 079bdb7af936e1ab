// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errnotext.h"

#include <cstring>

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
