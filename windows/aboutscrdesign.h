// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window design of Kelvo's About window, and the credits it scrolls.

#include "forms/formdesign.h"

#include <QStringList>

[[nodiscard]] const FormDesign& ABOUTSCR();
// The 23 lines of the credits panel, top to bottom.
[[nodiscard]] const QStringList& aboutCredits();
