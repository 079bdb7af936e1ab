// Kelvo: places the desktop wallpaper bitmap.

#include "forms/application.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/startup.h"
#include "platform/display.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (!isDisplayReachable()) {
        std::fprintf(stderr, "kelvo: cannot open the X display \"%s\"; Kelvo needs an X11 desktop session.\n",
                     qPrintable(displayName()));
        return 1;
    }
    QApplication app(argc, argv);
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));

    MainWindowState state;
    LoadMainWindow(state);
    QWidget window;
    window.setWindowTitle(App().title());
    window.show();
    const int result = app.exec();
    QueryUnloadMainWindow(state);
    return result;
}
