// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small benchmark harness: every case runs in a child process of its own, so
// that its peak resident memory is its own and not that of earlier cases.

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

namespace bench {

struct Result {
    double medianMs = 0;  // median wall time of one call
    double minMs = 0;
    long peakKb = 0;  // peak resident set of the child process
    bool ok = false;
};

// Runs `call` `runs` times in a fresh child process (after one warm-up call
// when `warmUp` is set) and reports the timings and the child's peak memory.
Result measure(const std::function<void()>& call, int runs, bool warmUp = true);

// Prints one row of a Markdown table: name, median, min, peak memory, note.
void printHeader(const QString& title);
void printRow(const QString& name, const Result& r, const QString& note = {});

// Milliseconds on the monotonic clock.
[[nodiscard]] double nowMs();

// How a child process ended.
struct ChildEnd {
    double ms = 0;        // from the start given to waitForChild until it was reaped
    long peakKb = 0;      // its peak resident set
    bool ok = false;      // it exited with 0
    double exitedAt = 0;  // nowMs() when it was reaped
    int status = 0;       // its wait status
};

// Starts the program `argv` in a child of this small process (so the peak it
// reports is essentially the program's own), its stdout and stderr going to
// `output`, appended to or replaced; -1 when it cannot fork.
[[nodiscard]] pid_t startProgram(const QStringList& argv, const QString& output, bool append);
// Calls `work` in a forked child that exits 0 when it returns true.
[[nodiscard]] pid_t startCall(const std::function<bool()>& work);
// Waits for the child `pid` started at `startMs`.
[[nodiscard]] ChildEnd waitForChild(pid_t pid, double startMs);

// Reads the file once sequentially through a fixed buffer and discards it:
// the floor for anything that has to look at every byte.
void plainRead(const QString& path);

}  // namespace bench
