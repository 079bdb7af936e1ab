// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modules: the program's own instance, and libraries loaded at run time from
// the program's directory by file name.

#include "platform/handle.h"

#include <QString>
#include <QtGlobal>

// A 16-bit instance handle; 0 is none.
using HINSTANCE = quint16;

// The program's instance when `moduleName` is the executable's base name
// followed by ".EXE" (letters without regard to case), else 0.
[[nodiscard]] HINSTANCE GetModuleHandle(const QString& moduleName);

// The instance every window of this process belongs to.
[[nodiscard]] HINSTANCE programInstance();

struct LibraryTraits {
    using Type = void*;
    static Type invalidValue() noexcept { return nullptr; }
    static bool close(Type handle) noexcept;
};
// A loaded library; it is released with its owner, but its code stays mapped
// for the rest of the run, since what it made (styles, filters) may outlive
// the handle.
using HMODULE = UniqueHandle<LibraryTraits>;

enum class LoadLibraryError {
    None,
    InvalidName,  // empty, or not a bare file name
    NotFound,     // no such file in the directory
    NotLoadable,  // the file is no library, or one that cannot be linked
};

struct LoadedLibrary {
    HMODULE module;
    LoadLibraryError error = LoadLibraryError::None;
    QString detail;  // the loader's own words on failure
};

// Loads the library `fileName` (a file name without directory parts, matched
// without regard to case) from `dir`, never from the loader's search path.
[[nodiscard]] LoadedLibrary LoadLibrary(const QString& dir, const QString& fileName);

using FARPROC = void (*)();

// The function `name` exported by `module`; nullptr when it has none.
[[nodiscard]] FARPROC GetProcAddress(const HMODULE& module, const char* name);
