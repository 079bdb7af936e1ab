#include "startup.h"

#include "forms/application.h"
#include "mainwindowstate.h"
#include "services/windowsdir.h"
#include "settings/desktopkeys.h"
#include "settings/privatesettings.h"

void LoadMainWindow(MainWindowState& w)
{
    // 1. Splash window: arrives with the splash window.
    WindowsDir = GetWindowsDir();
    LoadPrivateSettings(w);
    // 4. Registering the 3D library arrives with it; the check mark follows USE3D now.
    w.mnuEditItem(6).setChecked(USE3D == 1);
    ReadDesktopKeys(w);
    // 6-8. Preview, origin label and centring arrive with the main window.
    App().setHelpFile(HelpFileName(App().path()));
    w.UpdateWinIni = 1;
    // 11-14. Preview cursor, system menu and showing the window arrive with them.
}

void QueryUnloadMainWindow(MainWindowState& w)
{
    // 1. Closing the splash window arrives with the splash window.
    SavePrivateSettings(w);
    // 3-5. Closing help, unregistering the 3D library and restoring the
    // preview cursor arrive with them.
}

QString HelpFileName(const QString& programDir)
{
    const QString dir = programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/');
    return dir + QStringLiteral("KELVO.HLP");
}
