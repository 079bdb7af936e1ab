// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ctl3d.h"

#include "ctl3d/ctl3d.h"
#include "forms/application.h"
#include "forms/messagebox.h"
#include "platform/module.h"

#include <initializer_list>
#include <vector>

int Ctl3dRegistered = 0;

namespace {

const QString libraryFile = QStringLiteral("libctl3d.so");

HINSTANCE programInstanceHandle()
{
    return GetModuleHandle(App().exeName() + QStringLiteral(".EXE"));
}

// Calls the library's functions `names` in order with the program's instance,
// once every one of them is found, so that a library lacking one is never
// left half done. False when the library or a function is missing.
bool callCtl3d(std::initializer_list<const char*> names)
{
    const LoadedLibrary library = LoadLibrary(App().libraryDir(libraryFile), libraryFile);
    std::vector<Ctl3dCall> calls;
    for (const char* name : names) {
        const auto call = reinterpret_cast<Ctl3dCall>(GetProcAddress(library.module, name));
        if (!call)
            return false;
        calls.push_back(call);
    }
    const HINSTANCE instance = programInstanceHandle();
    for (const Ctl3dCall call : calls)
        call(instance);
    return true;
}

}  // namespace

void RegisterCtl3d()
{
    if (Ctl3dRegistered != 0) {
        MsgBox(QStringLiteral("CTL3Dは既に導入済みです。"), MB_OK);
        return;
    }
    if (callCtl3d({"Ctl3dRegister", "Ctl3dAutosubclass"}))
        Ctl3dRegistered = 1;
}

void UnregisterCtl3d()
{
    if (callCtl3d({"Ctl3dUnRegister"}))
        Ctl3dRegistered = 0;
}
