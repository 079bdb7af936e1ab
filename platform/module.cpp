// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "module.h"

#include "asciicase.h"
#include "filesystem.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Instance handles are the program's own choice; any value but 0 serves,
// since one process holds one program.
constexpr HINSTANCE theInstance = 0x1E07;

QString executableBaseName()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).completeBaseName();
}

bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

}  // namespace

HINSTANCE GetModuleHandle(const QString& moduleName)
{
    return asciiEqualIgnoringCase(moduleName, executableBaseName() + QStringLiteral(".EXE")) ? theInstance : 0;
}

HINSTANCE programInstance()
{
    return theInstance;
}

bool LibraryTraits::close(Type handle) noexcept
{
    return dlclose(handle) == 0;
}

LoadedLibrary LoadLibrary(const QString& dir, const QString& fileName)
{
    if (!isBareFileName(fileName))
        return {{}, LoadLibraryError::InvalidName, QString()};
    // An absolute path: the loader then opens that file and searches nowhere.
    const QString path = QFileInfo(findFileIgnoringCase(dir, fileName)).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return {{}, LoadLibraryError::NotFound, path};
    // Every symbol resolved now, so that a library that cannot be linked
    // fails here rather than in the middle of a call.
    HMODULE module(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!module) {
        const char* reason = dlerror();
        return {{}, LoadLibraryError::NotLoadable, reason ? QString::fromLocal8Bit(reason) : path};
    }
    return {std::move(module), LoadLibraryError::None, QString()};
}

FARPROC GetProcAddress(const HMODULE& module, const char* name)
{
    if (!module)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module.get(), name));
}
