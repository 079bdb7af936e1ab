// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bevels Kelvo draws on its forms: sunken frames around a control, and a
// raised edge around a whole window.

class Control;
class Form;

// Dark grey two lines deep along the top and left of `control`, white along
// its right and bottom.
void DrawBevelFrame(const Control& control, Form& surface);

// White along the top and left of the form's inside, grey along its right and
// bottom, on its outermost pixels.
void DrawRaisedBevel(Form& form);

// A sunken frame one line deep around `control`, grey at the top and left,
// white at the right and bottom, closed at its top by a line in the title
// bar's colour (the About window's title panel).
void DrawSunkenFrame(const Control& control, Form& form);
