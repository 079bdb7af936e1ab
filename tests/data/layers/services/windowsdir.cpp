#include "services/help.h"
