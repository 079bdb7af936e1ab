#include "help.h"

#include "forms/application.h"
#include "windowing/winhelp.h"

void ShowHelpContents(QWidget* window)
{
    QString dir = App().path();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    App().setHelpFile(dir + App().exeName() + QStringLiteral(".hlp"));
    WinHelp(window, App().helpFile(), HELP_CONTENTS, 0);
}
