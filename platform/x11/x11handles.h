// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owners for Xlib's handles, and a trap that turns one connection's X errors
// into a result instead of Xlib's default of ending the process.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct X11DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using X11Display = std::unique_ptr<Display, X11DisplayCloser>;

// Data that Xlib allocated for the caller (properties, lists).
struct X11Freer {
    void operator()(void* data) const { XFree(data); }
};
template <typename T> using X11Data = std::unique_ptr<T, X11Freer>;

struct X11GcFreer {
    Display* display = nullptr;
    void operator()(GC gc) const { XFreeGC(display, gc); }
};
using X11Gc = std::unique_ptr<std::remove_pointer_t<GC>, X11GcFreer>;

// The answers of one XResQueryClientIds, freed together.
struct X11ClientIdsDestroyer {
    long count = 0;
    void operator()(XResClientIdValue* ids) const { XResClientIdsDestroy(count, ids); }
};
using X11ClientIds = std::unique_ptr<XResClientIdValue, X11ClientIdsDestroyer>;

// An image header around pixels that someone else owns: destroying it leaves
// the pixels alone.
struct X11ImageDestroyer {
    void operator()(XImage* image) const
    {
        image->data = nullptr;
        XDestroyImage(image);
    }
};
using X11Image = std::unique_ptr<XImage, X11ImageDestroyer>;

// A pixmap freed with its owner unless kept.
class X11Pixmap {
public:
    X11Pixmap(Display* display, Pixmap id) : display_(display), id_(id) {}
    ~X11Pixmap()
    {
        if (id_ != None)
            XFreePixmap(display_, id_);
    }
    X11Pixmap(const X11Pixmap&) = delete;
    X11Pixmap& operator=(const X11Pixmap&) = delete;

    [[nodiscard]] Pixmap id() const { return id_; }
    // From now on the pixmap lives on without us.
    void keep() { id_ = None; }

private:
    Display* display_;
    Pixmap id_;
};

// While it lives, X errors on `display` are collected here; errors of other
// connections (Qt's own) go on to the handler that was installed before.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Whether a request made since the last call failed; waits for the
    // server to answer everything sent so far.
    [[nodiscard]] bool failed();

private:
    static int handle(Display* display, XErrorEvent* event);

    Display* display_;
    XErrorHandler previous_;
    X11ErrorTrap* outer_;
    bool failed_ = false;
};

// A window's parent and its children, bottom to top.
struct X11Tree {
    Window parent = None;
    std::vector<Window> children;
};

// XQueryTree as data; empty when the window is gone.
[[nodiscard]] std::optional<X11Tree> x11QueryTree(Display* display, Window window);

// The 32-bit items (atoms, windows, cardinals) of a window's property named
// `name` of `type`; empty when it is absent or of another format.
[[nodiscard]] std::vector<unsigned long> x11LongProperty(Display* display, Window window, const char* name, Atom type);
