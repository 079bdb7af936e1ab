// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window design of Kelvo's splash window.

#include "forms/formdesign.h"

[[nodiscard]] const FormDesign& STARTFRM();
