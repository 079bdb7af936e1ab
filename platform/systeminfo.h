// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the desktop tells programs about the machine: its mode flags and the
// memory free for programs. Enhanced mode and a maths coprocessor are always
// reported; the free memory is the kernel's MemAvailable, in bytes, as a
// 64-bit count so that machines with more than 4 GB free report it whole.
// Tests put values of their own in place with ScopedSystemInfo.

#include <QtGlobal>

constexpr quint32 WF_ENHANCED = 0x0020;
constexpr quint32 WF_80x87 = 0x0400;

[[nodiscard]] quint32 GetWinFlags();
// `flags` is accepted and ignored, as the desktop ignored it; 0 when the
// figure cannot be read.
[[nodiscard]] quint64 GetFreeSpace(unsigned flags);

// "MemAvailable:" of a /proc/meminfo text, in bytes; 0 when absent.
[[nodiscard]] quint64 memAvailableBytes(const QByteArray& meminfo);

struct SystemInfoValues {
    quint32 winFlags = WF_ENHANCED | WF_80x87;
    quint64 freeSpace = 0;
};

class ScopedSystemInfo {
public:
    explicit ScopedSystemInfo(const SystemInfoValues& values);
    ~ScopedSystemInfo();
    ScopedSystemInfo(const ScopedSystemInfo&) = delete;
    ScopedSystemInfo& operator=(const ScopedSystemInfo&) = delete;

private:
    const SystemInfoValues* previous_;
    SystemInfoValues values_;
};
