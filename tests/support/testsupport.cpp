// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include <QFile>
#include <QProcess>

#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

TemporaryWindowsDir::TemporaryWindowsDir()
{
    // qgetenv() gives an empty array for an unset variable and for an empty one alike, so
    // hadPrevious_ keeps the two apart for the destructor.
    hadPrevious_ = qEnvironmentVariableIsSet("KELVO_WINDIR");
    previous_ = qgetenv("KELVO_WINDIR");
    qputenv("KELVO_WINDIR", QFile::encodeName(dir_.path()));
}

TemporaryWindowsDir::~TemporaryWindowsDir()
{
    if (hadPrevious_)
        qputenv("KELVO_WINDIR", previous_);
    else
        qunsetenv("KELVO_WINDIR");
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same answer as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

long peakRssKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux counts this in kilobytes and as a high-water mark: it does not fall when memory is
    // freed, so earlier work of the same process counts too.
    return usage.ru_maxrss;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

UnprivilegedFileAccess::UnprivilegedFileAccess()
{
    if (geteuid() != 0)
        return;
    // Leaving file-system uid 0 drops the capability to override permissions.
    constexpr uid_t nobody = 65534;
    // The file-system ids belong to the calling thread alone, so the object has to end on the
    // thread that made it. The effective uid stays 0, which is what lets the destructor switch
    // back.
    setfsuid(nobody);
    setfsgid(nobody);
    switched_ = true;
}

UnprivilegedFileAccess::~UnprivilegedFileAccess()
{
    if (switched_) {
        setfsuid(0);
        setfsgid(0);
    }
}

QStringList RecordingProfileWrites::lines() const
{
    QStringList out;
    for (const ProfileWrite& w : writes)
        out.append(w.fileName + QLatin1Char(':') + profileText(w.section) + QLatin1Char(':') + profileText(w.key) +
                   QLatin1Char('=') + profileText(w.value));
    return out;
}

QString profileText(const ProfileText& text)
{
    return text ? *text : QStringLiteral("<none>");
}

FileOpenCount::FileOpenCount(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // The kernel merges an event into an identical one not yet read: the
    // reads and closes between opens keep each open an event of its own.
    const uint32_t events = IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE;
    if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(path).constData(), events) < 0)
        qFatal("cannot watch %s for opens", qPrintable(path));
}

FileOpenCount::~FileOpenCount()
{
    ::close(fd_);
}

int FileOpenCount::take()
{
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block: once the queue is drained, read() returns -1 and the loop
    // ends.
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            opens += (event->mask & IN_OPEN) ? 1 : 0;
            // An event is a header and then len bytes of name. A watched plain file gives no name,
            // so len is 0 and the step is the 16 bytes of the header.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

bool windowShows(const QString& title)
{
    QProcess search;
    search.start(QStringLiteral("timeout"),
                 {QStringLiteral("20"), QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
    // Without a match, timeout ends the search after 20 s with a non-zero status, before the 30 s
    // limit here is reached.
    return search.waitForFinished(30000) && search.exitCode() == 0;
}
