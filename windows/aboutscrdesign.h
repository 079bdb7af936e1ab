#pragma once
// The window design of Kelvo's About window, and the credits it scrolls.

#include "forms/formdesign.h"

#include <QStringList>

[[nodiscard]] const FormDesign& ABOUTSCR();
// The 23 lines of the credits panel, top to bottom.
[[nodiscard]] const QStringList& aboutCredits();
