#include "forms/messagebox.h"

#include "forms/application.h"

int MsgBox(const QString& text, int style)
{
    return ShowMessageBox(text, App().title(), style);
}
