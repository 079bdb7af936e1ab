// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Interrupting a long decode when the program is asked to end. A signal
// handler says so; the decoders ask between rows, strips and scans and fail
// with the reason; a call that cannot stop on its own (a library's one-shot
// decode) runs aside while its caller waits, so the caller can give up at once.

#include "platform/expected.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

// What a decoder's own error text says when it stops for this.
inline constexpr char decodeInterruptedText[] = "the decode was interrupted";

// Async-signal-safe: every decode running or to come is interrupted.
// `signal` is kept for endAsSignalled().
void interruptDecodes(int signal = 0) noexcept;
[[nodiscard]] bool decodeInterrupted() noexcept;
[[nodiscard]] QString decodeInterruptedReason();
// Decodes may run again, for a program that goes on after an interruption.
void clearDecodeInterruption() noexcept;

// A handler for the signals `endings` that interrupts the decodes; a second
// one of them ends the program as the signal does by default.
void interruptDecodesOn(std::initializer_list<int> endings);
// When a signal interrupted the decodes, ends the program by that signal,
// as it would have ended without a handler; returns otherwise.
void endAsSignalled();

// Runs `work` on a thread of its own and waits until it is done, true; or
// until the decodes are interrupted, false, leaving it running. `work` must
// own all it touches.
[[nodiscard]] bool runAside(std::function<void()> work);
// Calls given up on that are still running.
[[nodiscard]] int callsLeftRunning() noexcept;
// Ends the program with `status` when a call given up on still runs, since
// the destructors of statics would pull its world from under it; returns
// otherwise.
void endNowIfCallsLeftRunning(int status);

// `call`'s answer, or the interruption's reason without waiting for it.
template <typename T> Result<T> runInterruptibly(std::function<Result<T>()> call)
{
    auto answer = std::make_shared<std::optional<Result<T>>>();
    if (!runAside([answer, call = std::move(call)] { *answer = call(); }))
        return Unexpected(decodeInterruptedReason());
    return std::move(**answer);
}
