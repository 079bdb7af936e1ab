// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 3D controls library: a program registers its instance, asks for its
// dialogs to be given the 3D look, and unregisters at the end of its run.
// Each call returns 1 on success, 0 otherwise. Loaded at run time by name.

#include <cstdint>

#define CTL3D_EXPORT __attribute__((visibility("default")))

extern "C" {
CTL3D_EXPORT std::uint16_t Ctl3dRegister(std::uint16_t instance);
CTL3D_EXPORT std::uint16_t Ctl3dAutosubclass(std::uint16_t instance);
CTL3D_EXPORT std::uint16_t Ctl3dUnRegister(std::uint16_t instance);
}

// The shape of each call, for callers that look the functions up by name.
using Ctl3dCall = std::uint16_t (*)(std::uint16_t instance);
