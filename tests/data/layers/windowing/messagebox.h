#pragma once
#include "platform/inifile.h"
