// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window classes: windows registered under one class share its class words,
// here the class cursor, which every window of the class shows.

#include "platform/cursor.h"
#include "platform/module.h"

#include <QString>

class QWidget;

constexpr int GCW_HCURSOR = -12;
constexpr int GWW_HINSTANCE = -6;

// Makes `window` a window of the class `className`; it shows the class cursor
// from now on.
void RegisterWindowClass(QWidget* window, const QString& className);

// The class cursor (GCW_HCURSOR) of `window`'s class; null for another index
// or a window of no class.
[[nodiscard]] HCURSOR GetClassWord(QWidget* window, int index);

// Sets the class cursor of `window`'s class on every window of the class and
// returns the one before. Other indexes, and windows of no class, change
// nothing and give null.
HCURSOR SetClassWord(QWidget* window, int index, const HCURSOR& cursor);

// The instance that owns `window` (GWW_HINSTANCE); 0 for another index or no window.
[[nodiscard]] HINSTANCE GetWindowWord(QWidget* window, int index);
