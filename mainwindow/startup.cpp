// Start-up and shutdown of the main window, step by step in their fixed
// orders. Steps that belong to parts of Kelvo still to come are marked where
// they go.

#include "startup.h"

#include "forms/application.h"
#include "forms/screen.h"
#include "mainwindow.h"
#include "platform/winhelp.h"
#include "services/windowsdir.h"
#include "settings/desktopkeys.h"
#include "settings/privatesettings.h"

void MainWindow::Form_Load()
{
    // 1. Showing the splash window arrives with the splash window.
    WindowsDir = GetWindowsDir();
    LoadPrivateSettings(*this);
    // 4. Registering the 3D library arrives with it; the check mark follows USE3D now.
    mnuEditItem(6).setChecked(USE3D == 1);
    ReadDesktopKeys(*this);
    DrawPreview();
    UpdateOriginLabel();
    CentreWindow();
    App().setHelpFile(HelpFileName(App().path()));
    UpdateWinIni = 1;
    // 11. Installing the preview cursor arrives with the cursor.
    // 12-13. Fetching the system menu and installing its items arrive with it.
    KELVOIN.show();
}

void MainWindow::Form_QueryUnload()
{
    // 1. Closing the splash window arrives with the splash window.
    SavePrivateSettings(*this);
    CloseHelp();
    // 4-5. Unregistering the 3D library and restoring the preview cursor
    // arrive with them.
}

void MainWindow::Form_Unload()
{
    App().end();
}

void MainWindow::CloseHelp()
{
    WinHelp(KELVOIN.hWnd(), App().helpFile(), HELP_QUIT, 0);
}

void MainWindow::CentreWindow()
{
    const Screen& screen = TheScreen();
    KELVOIN.move((screen.width() - KELVOIN.width()) / 2, (screen.height() - KELVOIN.height()) / 2);
}

QString HelpFileName(const QString& programDir)
{
    const QString dir = programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/');
    return dir + QStringLiteral("KELVO.HLP");
}
