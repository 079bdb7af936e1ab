// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowfixture.h"

#include "forms/application.h"
#include "platform/dib/dibfixtures.h"

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QString>

// Makes the files a main-window test starts from and holds the window together with its recorders.
// The byte builders return encoded data and leave the writing to their caller. setUpWindow has to
// run before load, which writes WIN.INI into the directory made there and names the bitmap stored
// there. tearDownWindow then drops it all.
QByteArray solidBitmap(int width, int height, quint32 colour)
{
    DibFixture f;
    f.width = width;
    f.height = height;
    f.bits = dibRows(QList<QList<quint32>>(std::abs(height), QList<quint32>(width, colour)), 24, height > 0);
    return f.bytes();
}

QByteArray solidPicture(const char* format, QSize size, quint32 colour, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QRgb(0xFF000000 | colour));
    for (int y = 0; alpha && y < size.height(); ++y) {
        // Integer division picks the first clear column: a width of 5 clears columns 2, 3 and 4
        // and leaves 0 and 1 opaque.
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixel(x, y, 0);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 100))
        return {};
    return bytes;
}

QByteArray winIni(const QString& wallpaper, int x, int y)
{
    return QStringLiteral("[Desktop]\r\nWallPaper=%1\r\nWallPaperOriginX=%2\r\nWallPaperOriginY=%3\r\n"
                          "[colors]\r\nBackground=0 128 128\r\n")
        .arg(wallpaper)
        .arg(x)
        .arg(y)
        .toUtf8();
}

void WindowFixture::setUpWindow()
{
    windows = std::make_unique<TemporaryWindowsDir>();
    screen = std::make_unique<ScopedScreenMetrics>(ScreenMetrics{{640, 480}, 15, 15});
    desktop = std::make_unique<RecordingDesktop>(QSize(640, 480));
    boxes = std::make_unique<RecordingMessageBoxes>();
    dialogs = std::make_unique<RecordingFileDialogs>();
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));
    bitmap = windows->filePath(QStringLiteral("pic.bmp"));
    writeBytes(bitmap, solidBitmap(320, 240));
}

void WindowFixture::tearDownWindow()
{
    // The window goes first, while the recorders, metrics and directory still exist; the rest
    // follows in reverse order of setup.
    w.reset();
    dialogs.reset();
    boxes.reset();
    desktop.reset();
    screen.reset();
    windows.reset();
}

void WindowFixture::load(int x, int y)
{
    writeBytes(windows->filePath(QStringLiteral("WIN.INI")), winIni(bitmap, x, y));
    // On a second load the new window is constructed before the assignment destroys the old one,
    // so both exist for a moment.
    w = std::make_unique<MainWindow>();
    w->Form_Load();
    // The splash would stand over the window for its first seconds.
    w->STARTFRM.Unload();
}
