// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview's cursor, the outline of a mouse, made at start-up from two
// picture boxes and set on the picture boxes' window class.

#include "platform/cursor.h"

#include <QPoint>

class PictureBox;
class QWidget;

// The hot spot marked in `picture` by a pure red pixel, as (column, row) from
// its image byte i (counted from 1): row = i / 32 + 1, column = i - (row - 1) * 32.
// The last marker wins; none gives (0, 0).
[[nodiscard]] QPoint FindHotSpot(const PictureBox& picture);

// Makes the cursor whose AND plane is `first`'s transparency mask and whose
// XOR plane is `second`'s, with the hot spot marked in `first`, sets it as
// the class cursor of `window`'s class and returns the class cursor before.
HCURSOR MakeClassCursor(QWidget* window, const PictureBox& first, const PictureBox& second);

// Puts `cursor` back as the class cursor of `window`'s class.
void SetClassCursor(QWidget* window, const HCURSOR& cursor);
