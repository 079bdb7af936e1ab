#pragma once
// What the main window's suites start from: a bitmap of one colour and a
// WIN.INI naming it, in the test's own Windows directory.

#include <QByteArray>
#include <QString>

// A 24-bit bitmap of one colour (0xRRGGBB); top-down when `height` is negative.
[[nodiscard]] QByteArray solidBitmap(int width, int height, quint32 colour = 0x3060C0);

// WIN.INI with the wallpaper, its origin and a teal desktop (0 128 128).
[[nodiscard]] QByteArray winIni(const QString& wallpaper, int x, int y);
