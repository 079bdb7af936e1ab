// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wallpaper keys of WIN.INI [Desktop] as plain values: reading them, and
// the three write sequences that applying the wallpaper uses. The applied
// values are also copied to the private settings file, which never reads
// them back.

#include <QFlags>
#include <QString>

#include <functional>
#include <optional>

struct DesktopKeys {
    // WallPaper; none when WIN.INI has no such key or it is empty, so that
    // the picture in use stays.
    std::optional<QString> wallPaper;
    int originX = 0;  // WallPaperOriginX, screen pixels; 0 centres on that axis
    int originY = 0;
};

[[nodiscard]] DesktopKeys readDesktopKeys();

// Each write of the sequences below, to tell which of them failed.
enum class DesktopKeyWrite {
    PrivateOriginX = 0x01,
    WinIniOriginX = 0x02,
    PrivateOriginY = 0x04,
    WinIniOriginY = 0x08,
    PrivateWallPaper = 0x10,
};
Q_DECLARE_FLAGS(DesktopKeyWrites, DesktopKeyWrite)
Q_DECLARE_OPERATORS_FOR_FLAGS(DesktopKeyWrites)

// Before the wallpaper is set by "apply": the origin to both files, X before
// Y, private file first, then the picture's path to the private file.
// Returns the writes that failed; every write is made regardless.
[[nodiscard]] DesktopKeyWrites writeAppliedOrigin(int originX, int originY, const QString& wallPaper);

// Told of a failed write right after it, before the sequence goes on.
using FailedWriteReport = std::function<void(DesktopKeyWrite)>;

// Before the wallpaper is set by "centre": X to the private file and
// WIN.INI, then Y to WIN.INI and the private file. Each failed write is
// reported as it fails; returns the writes that failed.
[[nodiscard]] DesktopKeyWrites writeCentredOrigin(int originX, int originY, const FailedWriteReport& report);

// After applying while WIN.INI is not to keep the result: the saved origin
// back into WIN.INI, Y first. Returns the writes that failed.
[[nodiscard]] DesktopKeyWrites restoreSavedOrigin(int savedOriginX, int savedOriginY);
