#include "inifile.h"
#include "forms/form.h"
#include <QWidget>
#include <QImage>
