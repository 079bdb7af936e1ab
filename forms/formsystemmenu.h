// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every form has of the system menu: the standard commands act on the
// form (minimize gives way to its icon, restore brings the window back, close
// runs the form's unload), and a click on the form's icon opens the menu at
// the icon once it is plain that no double click is coming.

class Form;

// Gives `form` its system-command handler and the icon's menu; a form that
// has them already is left as it is.
void installSystemMenu(Form& form);
