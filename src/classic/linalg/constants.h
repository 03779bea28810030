#pragma once

// The angle constants of the linear algebra are the program's own (units.h).
#include "units/units.h"
