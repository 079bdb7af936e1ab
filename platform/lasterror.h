// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reason of the last stand-in call that failed, kept for its caller to
// ask for, as the old desktop kept its last error: the stand-ins keep their
// 0/1 answers, and the program asks why only where it tells the user.

#include <QString>

// Why the last call of a stand-in that keeps a reason failed, in the
// platform's words; empty when that call succeeded. One per thread.
[[nodiscard]] QString GetLastErrorText();

// For the stand-ins: each call sets it, to "" when it succeeds.
void SetLastErrorText(const QString& reason);
