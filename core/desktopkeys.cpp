// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/desktopkeys.h"

#include "core/privatesettings.h"
#include "platform/profile/profile.h"

namespace {

// Reads the wallpaper path and origin from the Desktop section of WIN.INI, and writes them back in
// three fixed orders. Each writing function builds a temporary WriteSequence, chains its writes on
// it and ends with failed(), which hands back the set of writes that returned 0. The chain runs
// left to right, so reordering its calls reorders the writes. No state outlives a call.
const QString sectionDesktop = QStringLiteral("Desktop");
const QString keyWallPaper = QStringLiteral("WallPaper");
const QString keyOriginX = QStringLiteral("WallPaperOriginX");
const QString keyOriginY = QStringLiteral("WallPaperOriginY");

// The old path buffer, its terminator included.
constexpr int wallPaperBufferSize = 255;

// Makes the writes of one sequence, in the order they are asked for, and
// keeps which of them failed; a failure is reported as it happens, before the
// next write is made.
class WriteSequence {
public:
    // Leaves report_ empty, so note() only collects the failures.
    WriteSequence() = default;
    explicit WriteSequence(FailedWriteReport report) : report_(std::move(report)) {}

    WriteSequence& toPrivate(DesktopKeyWrite write, const QString& key, const QString& value)
    {
        note(write, WritePrivateProfileString(PrivateIniSection, key, value, PrivateIniFile));
        return *this;
    }
    WriteSequence& toWinIni(DesktopKeyWrite write, const QString& key, int value)
    {
        note(write, WriteProfileString(sectionDesktop, key, QString::number(value)));
        return *this;
    }
    [[nodiscard]] DesktopKeyWrites failed() const { return failed_; }

private:
    // A result of 0 is a failure. Flags accumulate: failures of PrivateOriginX (0x01) and
    // WinIniOriginY (0x08) leave 0x09 in failed_.
    void note(DesktopKeyWrite write, int result)
    {
        if (result != 0)
            return;
        failed_ |= write;
        if (report_)
            report_(write);
    }
    FailedWriteReport report_;
    DesktopKeyWrites failed_;
};

}  // namespace

DesktopKeys readDesktopKeys()
{
    DesktopKeys keys;
    QString buffer;
    // A length of 0 means a missing or empty key; wallPaper then stays without a value instead of
    // holding an empty path.
    if (GetProfileString(sectionDesktop, keyWallPaper, QString(), buffer, wallPaperBufferSize) != 0)
        keys.wallPaper = bufferText(buffer);
    // A missing key reads as 0, the same as a stored 0, so that axis is centred.
    keys.originX = GetProfileInt(sectionDesktop, keyOriginX, 0);
    keys.originY = GetProfileInt(sectionDesktop, keyOriginY, 0);
    return keys;
}

DesktopKeyWrites writeAppliedOrigin(int originX, int originY, const QString& wallPaper)
{
    return WriteSequence()
        .toPrivate(DesktopKeyWrite::PrivateOriginX, keyOriginX, QString::number(originX))
        .toWinIni(DesktopKeyWrite::WinIniOriginX, keyOriginX, originX)
        .toPrivate(DesktopKeyWrite::PrivateOriginY, keyOriginY, QString::number(originY))
        .toWinIni(DesktopKeyWrite::WinIniOriginY, keyOriginY, originY)
        .toPrivate(DesktopKeyWrite::PrivateWallPaper, keyWallPaper, wallPaper)
        .failed();
}

DesktopKeyWrites writeCentredOrigin(int originX, int originY, const FailedWriteReport& report)
{
    return WriteSequence(report)
        .toPrivate(DesktopKeyWrite::PrivateOriginX, keyOriginX, QString::number(originX))
        .toWinIni(DesktopKeyWrite::WinIniOriginX, keyOriginX, originX)
        .toWinIni(DesktopKeyWrite::WinIniOriginY, keyOriginY, originY)
        .toPrivate(DesktopKeyWrite::PrivateOriginY, keyOriginY, QString::number(originY))
        .failed();
}

DesktopKeyWrites restoreSavedOrigin(int savedOriginX, int savedOriginY)
{
    // The private file is left alone: it keeps the applied origin while WIN.INI returns to the
    // saved one.
    return WriteSequence()
        .toWinIni(DesktopKeyWrite::WinIniOriginY, keyOriginY, savedOriginY)
        .toWinIni(DesktopKeyWrite::WinIniOriginX, keyOriginX, savedOriginX)
        .failed();
}
