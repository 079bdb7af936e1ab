// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/privatesettings.h"

#include "platform/profile/profile.h"

#include <algorithm>
#include <limits>

// Loads and stores the program's options in one section of a private profile file. Reading fills a
// PrivateSettings through readOption and readDefDir; writing turns its fields back into text
// through flag and writeOption. Both work on the struct alone and leave the globals DefDir and
// USE3D untouched.
const QString PrivateIniFile = QStringLiteral("Dorun.ini");
const QString PrivateIniSection = QStringLiteral("Kelvo");

QString DefDir;
qint16 USE3D = 0;

namespace {

int readOption(const char* key, int defaultValue)
{
    return GetPrivateProfileInt(PrivateIniSection, QLatin1String(key), defaultValue, PrivateIniFile);
}

void writeOption(const char* key, const QString& value)
{
    (void)WritePrivateProfileString(PrivateIniSection, QLatin1String(key), value, PrivateIniFile);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// USE3D is a 16-bit value; a larger number saturates rather than wrapping
// round to 1 and switching the library on.
qint16 toInt16(int value)
{
    // 65537 becomes 32767 here, where a plain narrowing would give 1.
    return qint16(std::clamp<int>(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

// The old 80-character path buffer and its terminator.
constexpr int defDirBufferSize = 81;

QString readDefDir(const QString& windowsDir)
{
    QString buffer(defDirBufferSize, QLatin1Char(' '));
    // windowsDir is the default for a missing key, and is cut to the same buffer size as a stored
    // path.
    GetPrivateProfileString(PrivateIniSection, QStringLiteral("DefDir"), windowsDir, buffer, defDirBufferSize,
                            PrivateIniFile);
    return bufferText(buffer);
}

}  // namespace

PrivateSettings readPrivateSettings(const QString& windowsDir)
{
    PrivateSettings settings;
    settings.defDir = readDefDir(windowsDir);
    settings.use3d = toInt16(readOption("USE3D", 0));
    // Any number but 0 counts as on, so a stored 2 is written back as 1.
    settings.dontLoadOnIcon = readOption("LOADFILE", 1) != 0;
    settings.centreOnIcon = readOption("DROPCENTER", 1) != 0;
    // WININI is not read, so reflectInWinIni keeps its default, true.
    return settings;
}

void writePrivateSettings(const PrivateSettings& settings)
{
    writeOption("DefDir", bufferText(settings.defDir));
    writeOption("USE3D", flag(settings.use3d == 1));
    writeOption("WININI", flag(settings.reflectInWinIni));
    writeOption("LOADFILE", flag(settings.dontLoadOnIcon));
    writeOption("DROPCENTER", flag(settings.centreOnIcon));
}
