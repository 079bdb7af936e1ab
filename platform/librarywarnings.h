// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture libraries' own complaints (libpng's warnings, Qt's image
// readers and colour profiles) are no message of Kelvo's: a picture that
// cannot be read says why where Kelvo reports it, and the terminal gets only
// Kelvo's own lines.

// Turns those libraries' messages off for the run; called once at start-up,
// before any picture is read. QT_LOGGING_RULES still turns them back on.
void silenceLibraryWarnings();
