#pragma once
#include "platform/profile/inifile.h"
