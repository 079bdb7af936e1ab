// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's profile functions: WIN.INI in the Windows directory for the
// first three, any profile file for the private ones (a bare file name means
// the file of that name in the Windows directory). Reads and writes follow the
// rules of the old desktop: whole names compared without regard to ASCII case,
// the first matching section and key win, and a write changes only the line it
// writes. Writes are atomic and return 0 when they cannot be made, leaving
// the file as it was.

#include <QString>

#include <optional>

// No string is std::nullopt: a QString, null or empty, is always a string, so
// no trimmed or empty buffer turns into "no key" by accident. QString,
// QStringLiteral, QLatin1String and literals convert as they are.
using ProfileText = std::optional<QString>;

// Copies the value of `key` (quotes around it removed), or `defaultText` when
// the key is absent (its trailing blanks dropped; no default copies ""), into
// `buffer`, cut to `size` - 1 characters. Returns the number of characters
// copied; a size of 0 copies nothing and leaves the buffer alone. No key
// lists the section's key names instead, and no section the file's section
// names: each name ended by a NUL, then a final NUL that the count leaves out
// (a list cut to fit ends in two NULs).
int GetProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& defaultText,
                     QString& buffer, int size);
int GetPrivateProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& defaultText,
                            QString& buffer, int size, const QString& fileName);

// The value read as a decimal integer (0 when it is not a number), or
// `defaultValue` when the key is absent (no section or no key reads nothing).
int GetProfileInt(const ProfileText& section, const ProfileText& key, int defaultValue);
int GetPrivateProfileInt(const ProfileText& section, const ProfileText& key, int defaultValue, const QString& fileName);

// Creates or replaces the value of `key`. No value deletes every line of the
// key in its section, so that it reads as absent; no key deletes the section:
// each header of that name and its lines up to the next header. Deleting what
// is not there changes nothing and succeeds. Returns 1 on success, 0 on
// failure (the file then left as it was): no section, a read-only file, a
// value or name the file's encoding cannot hold so that it reads back the
// same, a line break in it.
int WriteProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& value);
int WritePrivateProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& value,
                              const QString& fileName);

// The text a string buffer holds: everything before its first NUL.
[[nodiscard]] QString bufferText(const QString& buffer);

// Every profile write, as the program made it, with its result and, when it
// failed, why (which file, what stood in the way); a deletion has no value
// (or no key). Tests watch the writes (and the reads) through an observer to
// see what happened in which order.
struct ProfileWrite {
    QString fileName;  // "WIN.INI" for the WIN.INI functions, else as passed
    ProfileText section;
    ProfileText key;
    ProfileText value;
    int result = 0;
    QString reason;  // empty when the write succeeded
};

// WritePrivateProfileString with the reason of a failure, for code of our own
// that reports it; the program keeps the 0 or 1.
[[nodiscard]] ProfileWrite writePrivateProfileStringWithReason(const ProfileText& section, const ProfileText& key,
                                                               const ProfileText& value, const QString& fileName);

class ProfileWriteObserver {
public:
    virtual ~ProfileWriteObserver() = default;
    virtual void written(const ProfileWrite& write) = 0;
    // A read is about to be made ("WIN.INI" for the WIN.INI functions).
    virtual void read(const QString& fileName, const ProfileText& section, const ProfileText& key)
    {
        Q_UNUSED(fileName);
        Q_UNUSED(section);
        Q_UNUSED(key);
    }
};

// Installs `observer` (nullptr removes it).
void setProfileWriteObserver(ProfileWriteObserver* observer);
