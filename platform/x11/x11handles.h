// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kinds of Xlib's handles, each a UniqueHandle, and a trap that turns one
// connection's X errors into a result instead of Xlib's default of ending the
// process.

#include "platform/handle.h"
#include "platform/x11/x11display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <optional>
#include <vector>

inline bool X11DisplayTraits::close(Type display) noexcept
{
    XCloseDisplay(display);
    return true;
}

// Data that Xlib allocated for the caller (properties, lists).
template <typename T> using X11Data = UniqueHandle<PointerTraits<T, XFree>>;

// A resource of the server, freed on the connection that made it.
template <typename Id> struct X11Resource {
    Display* display = nullptr;
    Id id{};
    // Told by its id alone: the display only says where it is freed.
    friend bool operator==(const X11Resource& a, const X11Resource& b) { return a.id == b.id; }
};
template <typename Id, auto freeFunction> struct X11ResourceTraits {
    using Type = X11Resource<Id>;
    static Type invalidValue() noexcept { return {}; }
    static bool close(Type resource) noexcept
    {
        freeFunction(resource.display, resource.id);
        return true;
    }
};
// A pixmap, freed with its owner unless released to live on without it.
using X11Pixmap = UniqueHandle<X11ResourceTraits<Pixmap, XFreePixmap>>;
using X11Gc = UniqueHandle<X11ResourceTraits<GC, XFreeGC>>;

// The answers of one XResQueryClientIds, freed together.
struct X11ClientIdList {
    long count = 0;
    XResClientIdValue* ids = nullptr;
    friend bool operator==(const X11ClientIdList& a, const X11ClientIdList& b) { return a.ids == b.ids; }
};
struct X11ClientIdsTraits {
    using Type = X11ClientIdList;
    static Type invalidValue() noexcept { return {}; }
    static bool close(Type list) noexcept
    {
        XResClientIdsDestroy(list.count, list.ids);
        return true;
    }
};
using X11ClientIds = UniqueHandle<X11ClientIdsTraits>;

// An image with pixels of its own, as XGetImage makes one.
struct X11OwnedImageTraits {
    using Type = XImage*;
    static Type invalidValue() noexcept { return nullptr; }
    static bool close(Type image) noexcept
    {
        XDestroyImage(image);
        return true;
    }
};
using X11OwnedImage = UniqueHandle<X11OwnedImageTraits>;

// An image header around pixels that someone else owns: destroying it leaves
// the pixels alone.
struct X11ImageTraits : X11OwnedImageTraits {
    static bool close(Type image) noexcept
    {
        image->data = nullptr;
        return X11OwnedImageTraits::close(image);
    }
};
using X11Image = UniqueHandle<X11ImageTraits>;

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
