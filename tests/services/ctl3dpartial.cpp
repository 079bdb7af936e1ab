// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A 3D controls library that lacks Ctl3dAutosubclass, and counts the calls
// it receives, so a test can see that none was made.

#include <cstdint>

#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int calls = 0;
}

PARTIAL_EXPORT std::uint16_t Ctl3dRegister(std::uint16_t)
{
    ++calls;
    return 1;
}

PARTIAL_EXPORT std::uint16_t Ctl3dUnRegister(std::uint16_t)
{
    ++calls;
    return 1;
}

PARTIAL_EXPORT int Ctl3dTestCalls()
{
    return calls;
}
