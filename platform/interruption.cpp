// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/interruption.h"

#include "platform/handle.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Only lock-free atomics may be touched from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::atomic<bool> interrupted{false};
std::atomic<int> interruptingSignal{0};
std::atomic<int> leftRunning{0};  // calls given up on, still running
// Readable once interrupted, so a waiting caller wakes in poll().
const int interruptionEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

void post(int event) noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event, &one, sizeof one);
}

void onSignal(int signal)
{
    interruptDecodes(signal);
}

// A call running aside, shared by its thread and its caller.
struct Aside {
    std::function<void()> work;
    FileDescriptor done{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::mutex mutex;
    bool finished = false;
    bool givenUp = false;
};

void runToEnd(std::shared_ptr<Aside> aside)
{
    bool givenUp = false;
    {
        const std::shared_ptr<Aside> held = std::move(aside);
        held->work();
        held->work = nullptr;
        const std::lock_guard lock(held->mutex);
        held->finished = true;
        givenUp = held->givenUp;
        post(held->done.get());
    }
    // Last, so that nothing of the call is left once the count drops.
    if (givenUp)
        leftRunning.fetch_sub(1);
}

bool finished(Aside& aside)
{
    const std::lock_guard lock(aside.mutex);
    return aside.finished;
}

// False, unless the call finished meanwhile.
bool giveUp(Aside& aside)
{
    const std::lock_guard lock(aside.mutex);
    if (aside.finished)
        return true;
    aside.givenUp = true;
    leftRunning.fetch_add(1);
    return false;
}

// Until the call is done or the decodes are interrupted.
bool waitFor(Aside& aside)
{
    pollfd events[2] = {{aside.done.get(), POLLIN, 0}, {interruptionEvent, POLLIN, 0}};
    for (;;) {
        if (finished(aside))
            return true;
        if (decodeInterrupted())
            return giveUp(aside);
        if (::poll(events, 2, -1) < 0 && errno != EINTR)
            return giveUp(aside);
    }
}

}  // namespace

void interruptDecodes(int signal) noexcept
{
    const int savedErrno = errno;
    interruptingSignal.store(signal);
    interrupted.store(true);
    post(interruptionEvent);
    errno = savedErrno;
}

bool decodeInterrupted() noexcept
{
    return interrupted.load();
}

QString decodeInterruptedReason()
{
    return QStringLiteral("The decode was interrupted");
}

void clearDecodeInterruption() noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(interruptionEvent, &count, sizeof count);
    interruptingSignal.store(0);
    interrupted.store(false);
}

void interruptDecodesOn(std::initializer_list<int> endings)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : endings)
        sigaction(signal, &action, nullptr);
}

void endAsSignalled()
{
    const int signal = interruptingSignal.load();
    if (signal == 0)
        return;
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool runAside(std::function<void()> work)
{
    if (decodeInterrupted())
        return false;
    auto aside = std::make_shared<Aside>();
    if (!aside->done || interruptionEvent < 0) {
        // Nothing to wait on: the call runs here, uninterrupted as before.
        work();
        return true;
    }
    aside->work = std::move(work);
    try {
        std::thread([aside]() mutable { runToEnd(std::move(aside)); }).detach();
    } catch (const std::system_error&) {
        aside->work();  // no thread to spare: here, as before
        return true;
    }
    return waitFor(*aside);
}

int callsLeftRunning() noexcept
{
    return leftRunning.load();
}

void endNowIfCallsLeftRunning(int status)
{
    if (leftRunning.load() == 0)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}
