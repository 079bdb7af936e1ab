// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's own words for an errno value, the same in every reason the
// platform gives.

#include <QString>

[[nodiscard]] QString errnoText(int error);
