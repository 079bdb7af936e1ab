#pragma once
// A sunken frame drawn on a form around one of its controls: dark grey two
// lines deep along the top and left, white along the right and bottom.

class Control;
class Form;

void DrawBevelFrame(const Control& control, Form& surface);
