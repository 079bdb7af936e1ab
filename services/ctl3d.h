// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's use of the 3D controls library: registered at start-up when the
// user chose 3D dialogs, unregistered at the end of the run.

// 1 once a registration ran to its end, 0 again after unregistering.
extern int Ctl3dRegistered;

// Registers the program and has its dialogs drawn in 3D. A library that
// cannot be loaded or lacks a function leaves everything as it was, silently;
// a second registration says so in a message box.
void RegisterCtl3d();

// Unregisters the program; with the library out of reach it does nothing.
void UnregisterCtl3d();
