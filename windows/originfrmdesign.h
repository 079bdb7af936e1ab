// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window design of the window where the origin is typed.

#include "forms/formdesign.h"

[[nodiscard]] const FormDesign& ORIGINFRM();

// The client height that leaves out the monitor choice, twips, for a desktop
// of one monitor.
constexpr double OriginFrmHeightWithoutMonitors = 2520;
