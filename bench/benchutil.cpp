// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchutil.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

struct ChildReport {
    double medianMs;
    double minMs;
};

ChildReport runInChild(const std::function<void()>& call, int runs, bool warmUp)
{
    if (warmUp)
        call();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        call();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

}  // namespace

Result measure(const std::function<void()>& call, int runs, bool warmUp)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const ChildReport report = runInChild(call, std::max(1, runs), warmUp);
        const ssize_t n = write(pipeFds[1], &report, sizeof report);
        _exit(n == sizeof report ? 0 : 1);
    }
    close(pipeFds[1]);
    Result result;
    ChildReport report{};
    const bool got = pid > 0 && read(pipeFds[0], &report, sizeof report) == sizeof report;
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && got && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result = {report.medianMs, report.minMs, usage.ru_maxrss, true};
    }
    return result;
}

void printHeader(const QString& title)
{
    std::printf("\n### %s\n\n| case | median ms | min ms | peak MB | note |\n|---|---:|---:|---:|---|\n",
                qPrintable(title));
}

void printRow(const QString& name, const Result& r, const QString& note)
{
    if (!r.ok) {
        std::printf("| %s | failed | | | %s |\n", qPrintable(name), qPrintable(note));
        return;
    }
    std::printf("| %s | %.3f | %.3f | %.1f | %s |\n", qPrintable(name), r.medianMs, r.minMs, r.peakKb / 1024.0,
                qPrintable(note));
    std::fflush(stdout);
}

void plainRead(const QString& path)
{
    const int fd = open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static char buffer[1 << 16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

pid_t startProgram(const QStringList& argv, const QString& output, bool append)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    const QByteArray outputPath = QFile::encodeName(output);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out =
            open(outputPath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

pid_t startCall(const std::function<bool()>& work)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    return pid;
}

ChildEnd waitForChild(pid_t pid, double startMs)
{
    ChildEnd end;
    rusage usage{};
    pid_t got = -1;
    while (pid > 0 && (got = wait4(pid, &end.status, 0, &usage)) < 0 && errno == EINTR) {
    }
    end.exitedAt = nowMs();
    end.ms = end.exitedAt - startMs;
    end.peakKb = usage.ru_maxrss;
    end.ok = got == pid && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
    return end;
}

}  // namespace bench
