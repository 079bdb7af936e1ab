// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionend.h"

#include "platform/interruption.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only a write is safe in a signal handler; the message loop does the rest,
// once a decode running in the user-interface thread has given up.
void onSignal(int signal)
{
    interruptDecodes(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void closeAllForms()
{
    char bytes[16];
    while (::read(signalPipe[1], bytes, sizeof bytes) == qsizetype(sizeof bytes)) {
    }
    QApplication::closeAllWindows();
    // The decodes the signal stopped have given up by now; a program that
    // goes on (a form refused to close) may decode again.
    clearDecodeInterruption();
}

}  // namespace

void closeFormsOnSessionEnd()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, &closeAllForms);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}
