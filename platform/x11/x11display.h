// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X connection's handle kind, for headers of classes that keep one: they
// name it without Xlib's headers, whose macros (None, Bool, Status) clash
// with Qt's names. Its close is in x11handles.h, which a source that ends a
// connection includes; the compiler reports one that does not.

#include "platform/handle.h"

struct _XDisplay;

struct X11DisplayTraits {
    using Type = _XDisplay*;
    static Type invalidValue() noexcept { return nullptr; }
    inline static bool close(Type display) noexcept;
};
using X11Display = UniqueHandle<X11DisplayTraits>;
