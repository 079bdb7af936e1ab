#pragma once
#include "inifile.h"
