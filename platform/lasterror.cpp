// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/lasterror.h"

namespace {

thread_local QString lastErrorText;

}  // namespace

QString GetLastErrorText()
{
    return lastErrorText;
}

void SetLastErrorText(const QString& reason)
{
    lastErrorText = reason;
}
