#include "platform/profile/inifile.h"
#include "mainwindow/kelvo20.h"
#include "windowing/messagebox.h"
#include <QtWidgets/QMenu>
