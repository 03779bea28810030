#pragma once

#include <iosfwd>

#include "linalg/matrix.h"
#include "linalg/vector.h"

namespace xtalyx {

// Text form settings, e.g. '[ 1, 2.5, -3 ]' for a vector. Variables a caller
// of the module may set; the program itself never changes them.
extern const char* vectorOpenText;
// A printf conversion for one double (flags, width, precision, one of
// a A e E f F g G; other text and %% around it). A format that is not one
// such conversion writes the elements with "%g".
extern const char* vectorElementFormat;
extern const char* vectorSeparatorText;
extern const char* vectorCloseText;
extern char matrixRowSeparator; // written after every row

// The stream's own number format has no effect on the elements.
std::ostream& operator<<(std::ostream& out, const Vector& v);
std::ostream& operator<<(std::ostream& out, const Matrix& a);

// Fills the existing elements; one stray non-blank character before a number
// is skipped. A second failure ends the program ("Bad vector (dimension N
// required)." on standard error, status 1).
std::istream& operator>>(std::istream& in, Vector& v);
std::istream& operator>>(std::istream& in, Matrix& a);

} // namespace xtalyx
