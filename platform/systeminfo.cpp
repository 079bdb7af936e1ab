// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "systeminfo.h"

#include <QByteArray>
#include <QFile>

#include <limits>

namespace {

const SystemInfoValues* overridden = nullptr;

quint64 readFreeSpace()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    // /proc files report a size of 0, so read until the end rather than by size.
    return memAvailableBytes(meminfo.readAll());
}

}  // namespace

quint32 GetWinFlags()
{
    return overridden ? overridden->winFlags : WF_ENHANCED | WF_80x87;
}

quint64 GetFreeSpace(unsigned)
{
    return overridden ? overridden->freeSpace : readFreeSpace();
}

quint64 memAvailableBytes(const QByteArray& meminfo)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.mid(13).simplified().split(' ');
        bool ok = false;
        const quint64 kilobytes = fields.value(0).toULongLong(&ok);
        if (!ok || kilobytes > std::numeric_limits<quint64>::max() / 1024)
            return 0;
        return kilobytes * 1024;
    }
    return 0;
}

ScopedSystemInfo::ScopedSystemInfo(const SystemInfoValues& values) : previous_(overridden), values_(values)
{
    overridden = &values_;
}

ScopedSystemInfo::~ScopedSystemInfo()
{
    overridden = previous_;
}
