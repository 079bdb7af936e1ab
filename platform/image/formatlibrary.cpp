// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/formatlibrary.h"

#include <dlfcn.h>

// RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
// library's symbols from libraries loaded later.
FormatLibrary::FormatLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_)
        error_ = QStringLiteral("cannot load %1: %2").arg(QLatin1String(soname), QString::fromLocal8Bit(dlerror()));
}

void* FormatLibrary::symbol(const char* name)
{
    // error_ keeps the constructor's reason for the failed load.
    if (!handle_)
        return nullptr;
    void* function = dlsym(handle_, name);
    if (!function)
        error_ = QStringLiteral("the library has no %1").arg(QLatin1String(name));
    return function;
}
