// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window's suites start from: a bitmap of one colour and a
// WIN.INI naming it, in the test's own Windows directory.

#include <QByteArray>
#include <QSize>
#include <QString>

// A 24-bit bitmap of one colour (0xRRGGBB); top-down when `height` is negative.
[[nodiscard]] QByteArray solidBitmap(int width, int height, quint32 colour = 0x3060C0);

// A picture of one colour (0xRRGGBB) that is no bitmap, as Qt writes it in
// `format` ("PNG", "JPG"); with `alpha`, ARGB32 with its right half clear.
[[nodiscard]] QByteArray solidPicture(const char* format, QSize size, quint32 colour = 0x3060C0, bool alpha = false);

// WIN.INI with the wallpaper, its origin and a teal desktop (0 128 128).
[[nodiscard]] QByteArray winIni(const QString& wallpaper, int x, int y);

#include "forms/commondialog.h"
#include "forms/messagebox.h"
#include "forms/screen.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/recordingdesktop.h"
#include "support/testsupport.h"

#include <memory>

// What a main-window suite sets up for each test: a Windows directory of its
// own holding a 320 x 240 bitmap, a 640 x 480 screen, and recorders in place
// of the desktop, the message boxes and the file dialog.
class WindowFixture {
protected:
    void setUpWindow();
    void tearDownWindow();
    // WIN.INI naming the bitmap at origin (x, y), then the window loaded and
    // its splash closed.
    void load(int x, int y);

    QString bitmap;
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<ScopedScreenMetrics> screen;
    std::unique_ptr<RecordingDesktop> desktop;
    std::unique_ptr<RecordingMessageBoxes> boxes;
    std::unique_ptr<RecordingFileDialogs> dialogs;
    std::unique_ptr<MainWindow> w;
};
