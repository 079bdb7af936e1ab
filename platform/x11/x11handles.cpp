// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11handles.h"

namespace {

// The innermost live trap, head of a chain linked through outer_. Xlib's error handler is
// process-wide and takes no user data, so handle() finds its trap here.
X11ErrorTrap* activeTrap = nullptr;

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), previous_(XSetErrorHandler(&X11ErrorTrap::handle)), outer_(activeTrap)
{
    activeTrap = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Answers still on their way must reach this trap, not the one restored.
    XSync(display_, False);
    // Each trap puts back what it found when it was made, so nested traps must end in the reverse
    // order of their construction.
    activeTrap = outer_;
    XSetErrorHandler(previous_);
}

bool X11ErrorTrap::failed()
{
    XSync(display_, False);
    const bool result = failed_;
    failed_ = false;
    return result;
}

int X11ErrorTrap::handle(Display* display, XErrorEvent* event)
{
    // Searched from the innermost trap outwards: with two traps on one display, only the inner one
    // records the error.
    for (X11ErrorTrap* trap = activeTrap; trap; trap = trap->outer_) {
        if (trap->display_ == display) {
            trap->failed_ = true;
            return 0;
        }
    }
    // The handler in place before the first trap; traps never forward to a trap.
    X11ErrorTrap* first = activeTrap;
    while (first && first->outer_)
        first = first->outer_;
    return first && first->previous_ ? first->previous_(display, event) : 0;
}

std::optional<X11Tree> x11QueryTree(Display* display, Window window)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    // Frees Xlib's list on return, after the vector has copied it.
    const X11Data<Window> owned(children);
    return X11Tree{parent, std::vector<Window>(children, children + count)};
}

std::vector<unsigned long> x11LongProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual, &format,
                           &count, &remaining, &bytes) != Success)
        return {};
    const X11Data<unsigned char> data(bytes);
    if (!data || format != 32)
        return {};
    // Xlib delivers format 32 items as C longs, 8 bytes each on 64-bit Linux, so they cannot be
    // read as 32-bit integers.
    const auto* items = reinterpret_cast<const unsigned long*>(data.get());
    return {items, items + count};
}
