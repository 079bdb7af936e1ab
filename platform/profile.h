#pragma once
// The desktop's profile functions: WIN.INI in the Windows directory for the
// first three, any profile file for the private ones (a bare file name means
// the file of that name in the Windows directory). Reads and writes follow the
// rules of the old desktop: whole names compared without regard to ASCII case,
// the first matching section and key win, and a write changes only the line it
// writes. Writes are atomic and return 0 when they cannot be made, leaving
// the file as it was.

#include <QString>

// Copies the value of `key` (quotes around it removed), or `defaultText` when
// the key is absent, into `buffer`, cut to `size` - 1 characters. Returns the
// number of characters copied; a size of 0 copies nothing and leaves the
// buffer alone. No key (a null QString) lists the section's key names instead,
// and no section the file's section names: each name ended by a NUL, then a
// final NUL that the count leaves out (a list cut to fit ends in two NULs).
int GetProfileString(const QString& section, const QString& key, const QString& defaultText, QString& buffer, int size);
int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultText, QString& buffer,
                            int size, const QString& fileName);

// The value read as a decimal integer (0 when it is not a number), or
// `defaultValue` when the key is absent.
int GetProfileInt(const QString& section, const QString& key, int defaultValue);
int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& fileName);

// Creates or replaces the value of `key`. Returns 1 on success, 0 on failure
// (the file then left as it was): a read-only file, a value or name the file's
// encoding cannot hold so that it reads back the same, a line break in it.
int WriteProfileString(const QString& section, const QString& key, const QString& value);
int WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                              const QString& fileName);

// The text a string buffer holds: everything before its first NUL.
[[nodiscard]] QString bufferText(const QString& buffer);

// Every profile write, as the program made it, with its result. Tests watch
// the writes (and the reads) through an observer to see what happened in
// which order.
struct ProfileWrite {
    QString fileName;  // "WIN.INI" for the WIN.INI functions, else as passed
    QString section;
    QString key;
    QString value;
    int result = 0;
};

class ProfileWriteObserver {
public:
    virtual ~ProfileWriteObserver() = default;
    virtual void written(const ProfileWrite& write) = 0;
    // A read is about to be made ("WIN.INI" for the WIN.INI functions).
    virtual void read(const QString& fileName, const QString& section, const QString& key)
    {
        Q_UNUSED(fileName);
        Q_UNUSED(section);
        Q_UNUSED(key);
    }
};

// Installs `observer` (nullptr removes it).
void setProfileWriteObserver(ProfileWriteObserver* observer);
