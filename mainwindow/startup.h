#pragma once
// Start-up and shutdown of the main window, step by step in their fixed
// orders. Steps that belong to parts of Kelvo still to come are marked where
// they go.

#include <QString>

struct MainWindowState;

// The load handler: everything before the window is first shown.
void LoadMainWindow(MainWindowState& w);
// The query-close handler: runs for every cause of closing and never refuses.
void QueryUnloadMainWindow(MainWindowState& w);

// The help file in the program's directory, without a doubled '/'.
[[nodiscard]] QString HelpFileName(const QString& programDir);
