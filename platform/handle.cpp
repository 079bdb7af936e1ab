// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/handle.h"

// Out of line, so that <unistd.h>'s names stay out of every header that
// holds a descriptor.
#include <unistd.h>

bool FdTraits::close(Type fd) noexcept
{
    return ::close(fd) == 0;
}
