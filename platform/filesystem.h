// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File-system services of the stand-in layer: names matched without regard to
// case, as the old desktop's file system did, and files replaced whole and
// atomically so that a failed write never leaves a half-written file behind.

#include "platform/expected.h"
#include "platform/handle.h"

#include <QByteArray>
#include <QString>

#include <optional>

// `name` in the directory `dir`, joined by one "/": none is added when `dir`
// ends in one already, as the root "/" does. An empty `dir` stands for the
// root.
[[nodiscard]] QString joinPath(const QString& dir, const QString& name);

// The path of `name` inside `dir`: an existing entry whose name matches
// without regard to ASCII case if there is one (an exact match first),
// otherwise `dir/name` spelled as given.
[[nodiscard]] QString findFileIgnoringCase(const QString& dir, const QString& name);

// The file a write to `path` replaces: `path` itself when it is no symbolic
// link; through a link, the file it finally names, but only when the running
// user owns every link of the chain and that file, and the file's directory
// is the user's or root's. A link on the way to either directory must be the
// user's or root's too. Otherwise the reason, and nothing is to be written.
[[nodiscard]] Result<QString> writeTarget(const QString& path);

// Creates `dir` and any missing parents, each exactly mode 0700 whatever the
// umask; directories that exist keep theirs. On failure the reason names the
// directory that could not be made and the system's error.
[[nodiscard]] Result<> makeDirectories(const QString& dir);

enum class ReadStatus { Ok, Missing, Failed };

struct FileContents {
    ReadStatus status = ReadStatus::Failed;
    QByteArray bytes;
    QByteArray note;  // the note replaceFileAtomically kept with the file, if any
    QString reason;   // why the file could not be read, when it could not
};

// The whole file and its note; Missing when there is no such file, Failed
// when it cannot be read, either with the reason.
[[nodiscard]] FileContents readWholeFile(const QString& path);

// At most `count` bytes from the start of a regular file; Failed for anything
// else (a directory, a FIFO, a device), without waiting on it.
[[nodiscard]] FileContents readFileStart(const QString& path, int count);

// The words a reader of files gives for a file it cannot open (the open
// failed with `error`) and for one that is no regular file, so that every
// reader says the same.
[[nodiscard]] QString cannotOpenReason(int error);
[[nodiscard]] QString notRegularFileReason();

// Whether `path` may be written: a file with no write permission bit at all
// is read-only for every user, root included, and so is one the user may not
// write. A missing file may be (its directory decides).
[[nodiscard]] bool mayWriteFile(const QString& path);
// Why `path` may not be written; empty when it may.
[[nodiscard]] QString writeRefusal(const QString& path);

// Replaces `path` with `bytes`: a temporary file beside it
// (`.NAME.kelvo-XXXXXX`), flushed and renamed over it, with the old file's
// permissions (0600 for a new file), through a link only as writeTarget
// allows, made relative to the directory opened once without following a
// link in its place. A non-empty `note` is kept with the new
// file (the extended attribute user.kelvo.note, set before the rename; a file
// system without them fails the write). A file that may not be written is not
// replaced. On failure the old file is left as it was, and the reason names
// the step that failed and the system's error.
[[nodiscard]] Result<> replaceFileAtomically(const QString& path, const QByteArray& bytes, const QByteArray& note = {});

// An exclusive advisory lock on a directory, held for the object's lifetime.
// Writers of files in one directory take it around read-modify-write; the
// lock lives on the directory so that renaming a file over another keeps it.
class DirectoryLock {
public:
    explicit DirectoryLock(const QString& dir);
    [[nodiscard]] bool isLocked() const { return fd_.isValid(); }
    // Why the lock could not be taken: the directory and the system's error.
    [[nodiscard]] QString reason() const { return reason_; }

private:
    FileDescriptor fd_;
    QString reason_;
};

// Removes the temporaries an interrupted replaceFileAtomically of `path` left
// behind: regular files named `.NAME.kelvo-XXXXXX` beside it and owned by the
// user, nothing else (no link, directory or other user's file). Only stale
// ones can exist while `lock`, the lock on the file's directory, is held.
void removeStaleTemporaries(const QString& path, const DirectoryLock& lock);
