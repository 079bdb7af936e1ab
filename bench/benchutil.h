#pragma once
// Small benchmark harness: every case runs in a child process of its own, so
// that its peak resident memory is its own and not that of earlier cases.

#include <QString>

#include <functional>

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

// Reads the file once sequentially through a fixed buffer and discards it:
// the floor for anything that has to look at every byte.
void plainRead(const QString& path);

}  // namespace bench
