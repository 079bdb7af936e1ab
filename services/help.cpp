#include "help.h"

#include "forms/application.h"
#include "platform/filesystem.h"
#include "windowing/winhelp.h"

void ShowHelpContents(QWidget* window)
{
    App().setHelpFile(joinPath(App().path(), App().exeName() + QStringLiteral(".hlp")));
    WinHelp(window, App().helpFile(), HELP_CONTENTS, 0);
}
