// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/windowsdir.h"

#include "platform/windowsdirectory.h"

QString WindowsDir;

QString GetWindowsDir()
{
    int size = 145;
    QString buffer(size, QChar(0));
    int n = GetWindowsDirectory(buffer, size);
    if (n >= size) {
        // A directory longer than the usual buffer: ask again with the size it needs.
        size = n;
        buffer = QString(size, QChar(0));
        n = GetWindowsDirectory(buffer, size);
    }
    return buffer.left(n);
}
