#pragma once

// Linear algebra: owning vectors and matrices of doubles, three-by-three
// inversion, their text form, and angle utilities.
#include "linalg/angles.h"
#include "linalg/constants.h"
#include "linalg/matrix.h"
#include "linalg/matrix3.h"
#include "linalg/text_form.h"
#include "linalg/vector.h"

namespace xtalyx {} // namespace xtalyx
