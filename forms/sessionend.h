// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of the desktop session: a terminate, hang-up or interrupt signal
// closes every open form the normal way, so each one's close handlers run
// before the program ends.

void closeFormsOnSessionEnd();
