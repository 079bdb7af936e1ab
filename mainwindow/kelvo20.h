#pragma once
// The window design of Kelvo's main window.

#include "forms/formdesign.h"

[[nodiscard]] const FormDesign& KELVO20();
