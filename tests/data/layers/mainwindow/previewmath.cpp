#include "kelvo20.h"
