#pragma once
// The window design of Kelvo's splash window.

#include "forms/formdesign.h"

[[nodiscard]] const FormDesign& STARTFRM();
