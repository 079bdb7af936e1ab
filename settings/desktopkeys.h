#pragma once
// The wallpaper keys of WIN.INI [Desktop]: read into the main window, and the
// three write sequences that applying the wallpaper uses. The applied values
// are also copied to the private settings file, which never reads them back.

struct MainWindowState;

// WallPaperFile, OriginX and OriginY from WIN.INI; the origin is also kept as
// the saved origin.
void ReadDesktopKeys(MainWindowState& w);

// Before the wallpaper is set by "apply": the origin to both files, and the
// bitmap path to the private file.
void WriteAppliedOrigin(const MainWindowState& w);

// Before the wallpaper is set by "centre": the (zero) origin to both files,
// reporting a failed private write.
void WriteCentredOrigin(const MainWindowState& w);

// After applying while WIN.INI is not to keep the result: the saved origin
// back into WIN.INI.
void RestoreSavedOrigin(const MainWindowState& w);
