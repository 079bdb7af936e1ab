// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by Kelvo's test suites.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh Windows directory for one test: KELVO_WINDIR points at it while the
// object lives, so no test ever touches the user's own files.
class TemporaryWindowsDir {
public:
    TemporaryWindowsDir();
    ~TemporaryWindowsDir();
    [[nodiscard]] QString path() const { return dir_.path(); }
    [[nodiscard]] QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

[[nodiscard]] QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

// The process's peak resident memory so far, as memory bounds are checked.
[[nodiscard]] long peakRssKilobytes();

// Waits until a window whose title matches the pattern `title` shows, as
// Kelvo's main window does once its preview is drawn (20 s at most).
[[nodiscard]] bool windowShows(const QString& title);

// File permission checks made as an unprivileged user while the object lives,
// so that tests of unreadable files and read-only directories mean the same
// when the suite runs as root (as CI does). A no-op for other users.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    bool switched_ = false;
};

// How many times the file at `path` is opened while the object lives (the
// kernel's own count, through inotify), whoever opens it and however.
class FileOpenCount {
public:
    explicit FileOpenCount(const QString& path);
    ~FileOpenCount();
    FileOpenCount(const FileOpenCount&) = delete;
    FileOpenCount& operator=(const FileOpenCount&) = delete;
    // The opens since construction or the last call.
    [[nodiscard]] int take();

private:
    int fd_ = -1;
};

#include "platform/profile/profile.h"

#include <QList>
#include <QStringList>

// A profile string as the write logs show it; "<none>" when there is no
// string (a deletion), so that it never looks like "".
[[nodiscard]] QString profileText(const ProfileText& text);

// Keeps every profile write made while it lives.
class RecordingProfileWrites : public ProfileWriteObserver {
public:
    RecordingProfileWrites() { setProfileWriteObserver(this); }
    ~RecordingProfileWrites() override { setProfileWriteObserver(nullptr); }
    void written(const ProfileWrite& write) override { writes.append(write); }
    // "file:section:key=value" for each write, for comparing whole sequences.
    [[nodiscard]] QStringList lines() const;
    QList<ProfileWrite> writes;
};
