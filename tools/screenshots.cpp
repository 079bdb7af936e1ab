// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the README's screenshots on the display it is given (an Xvfb from
// scripts/screenshots.sh): the main window with a bitmap placed, the About
// window, and the desktop after applying. Each is the whole screen, as a
// new user would see it.

#include "forms/application.h"
#include "mainwindow/mainwindow.h"
#include "platform/desktop/desktopwallpaper.h"
#include "windows/aboutscr.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A wallpaper of our own: soft bands of colour with a frame, 320 x 240.
bool writeWallpaper(const QString& path)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(30, 110, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(-60, 170, 260, 140));
    painter.drawEllipse(QRect(120, 180, 280, 120));
    painter.setBrush(QColor(250, 240, 200));
    painter.drawEllipse(QRect(230, 30, 40, 40));
    painter.end();
    return image.save(path, "BMP");
}

bool writeWinIni(const QDir& dir, const QString& wallpaper)
{
    QFile ini(dir.filePath(QStringLiteral("WIN.INI")));
    const QByteArray text = "[Desktop]\r\nWallPaper=" + QFile::encodeName(wallpaper) +
                            "\r\nWallPaperOriginX=700\r\nWallPaperOriginY=120\r\n[colors]\r\nBackground=0 128 128\r\n";
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size();
}

bool grab(const QDir& out, const char* name)
{
    QTest::qWait(400);
    const QString path = out.filePath(QString::fromLatin1(name));
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The About window is modal: it is grabbed and closed from the event loop
// it runs.
void grabAboutWindowWhenShown(const QDir& out, bool& ok)
{
    QTimer::singleShot(0, qApp, [&out, &ok] {
        ok = grab(out, "about-window.png") && ok;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName() == QLatin1String("ABOUTSCR"))
                window->close();
    });
}

// The main window, the About window and the desktop once applied.
bool grabWindows(const QDir& out)
{
    MainWindow w;
    w.Form_Load();
    w.STARTFRM.Unload();
    bool ok = grab(out, "main-window.png");
    grabAboutWindowWhenShown(out, ok);
    w.showAboutWindow();
    w.ApplyOrigin();
    w.KELVOIN.setWindowState(vbMinimized);
    ok = grab(out, "desktop-applied.png") && ok;
    w.KELVOIN.close();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOWS_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir windows(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    qputenv("KELVO_WINDIR", QFile::encodeName(windows.path()));
    const QString wallpaper = windows.filePath(QStringLiteral("hills.bmp"));
    if (!writeWallpaper(wallpaper) || !writeWinIni(windows, wallpaper))
        return 1;
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));
    // A window that does not close as expected must not leave the run hanging.
    QTimer::singleShot(60000, &app, [] {
        std::fputs("kelvo-screenshots: timed out\n", stderr);
        std::_Exit(1);
    });
    // The desktop in its colour, as a session would have it before Kelvo runs.
    (void)SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, QStringLiteral("(なし)"), 0);
    return grabWindows(out) ? 0 : 1;
}
