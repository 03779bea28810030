#pragma once

#include <iosfwd>

#include "linalg/matrix.h"
#include "linalg/vector.h"

namespace xtalyx {

// Text form settings, e.g. '[ 1, 2.5, -3 ]' for a vector.
extern const char* const vectorOpenText;
extern const char* const vectorElementFormat; // printf conversion for one double
extern const char* const vectorSeparatorText;
extern const char* const vectorCloseText;
extern const char matrixRowSeparator; // written after every row

// The stream's own number format has no effect on the elements.
std::ostream& operator<<(std::ostream& out, const Vector& v);
std::ostream& operator<<(std::ostream& out, const Matrix& a);

// Fills the existing elements; one stray non-blank character before a number
// is skipped. A second failure ends the program ("Bad vector (dimension N
// required)." on standard error, status 1).
std::istream& operator>>(std::istream& in, Vector& v);
std::istream& operator>>(std::istream& in, Matrix& a);

} // namespace xtalyx
