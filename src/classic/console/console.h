#pragma once

// Console dialogue: validated prompts, number text, case conversions and the
// wavelength chooser, the standard output check.
#include "console/chooser.h"
#include "console/number_text.h"
#include "console/output.h"
#include "console/prompt.h"
#include "console/text_case.h"
