#include "previewmath.h"
#include "../mainwindow/kelvo20.h"
