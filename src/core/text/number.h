#pragma once

// Numbers as text, for the output of many values at once.

namespace xtalyx {

// The room writeGeneral needs: a sign, 17 digits, a point and an exponent of
// three digits, and 16 bytes it may write beyond the text.
constexpr int GENERAL_TEXT_SIZE = 48;

// printf's "%.*g" of x at `precision` significant digits (0 is taken as 1,
// as printf takes it), written at `out`, which has room for
// GENERAL_TEXT_SIZE characters (after the text they hold no meaning);
// returns the end of the text. Exactly printf's text: the
// common case is rounded in integers, a value that lies near a half of the
// last digit (where one rounding might differ) goes to std::to_chars.
char* writeGeneral(char* out, double x, int precision);

} // namespace xtalyx
