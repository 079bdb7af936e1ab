#pragma once
// Kelvo's own preferences in "Dorun.ini", section "Kelvo": loaded once at
// start-up, saved once at shutdown.

#include <QString>

struct MainWindowState;

extern const QString PrivateIniFile;     // "Dorun.ini", in the Windows directory
extern const QString PrivateIniSection;  // "Kelvo"

// The open dialog's start directory; at most 80 characters when loaded.
extern QString DefDir;
// The 3D dialogs option as loaded; only 1 turns the library on.
extern qint16 USE3D;

void LoadPrivateSettings(MainWindowState& w);
void SavePrivateSettings(const MainWindowState& w);
