#include "form.h"
#include "../mainwindow/kelvo20.h"
