// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The library's calls: a registry of program instances, and the dialog look
// installed for them while at least one asked for it.

#include "ctl3d.h"
#include "dialoglook.h"

#include <QApplication>

#include <memory>
#include <set>

namespace {

std::set<std::uint16_t>& registeredInstances()
{
    static std::set<std::uint16_t> instances;
    return instances;
}

std::unique_ptr<DialogLook>& installedLook()
{
    static std::unique_ptr<DialogLook> look;
    return look;
}

}  // namespace

std::uint16_t Ctl3dRegister(std::uint16_t instance)
{
    // Dialogs need a widget application to live in.
    if (instance == 0 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    registeredInstances().insert(instance);
    return 1;
}

std::uint16_t Ctl3dAutosubclass(std::uint16_t instance)
{
    if (!registeredInstances().contains(instance))
        return 0;
    if (!installedLook())
        installedLook() = std::make_unique<DialogLook>();
    return 1;
}

std::uint16_t Ctl3dUnRegister(std::uint16_t instance)
{
    if (registeredInstances().erase(instance) == 0)
        return 0;
    if (registeredInstances().empty())
        installedLook().reset();
    return 1;
}
