// Numbers written as text: the decimal and radix forms that the configuration's
// level numbers and the caller's security level are read in.
#pragma once

#include <string_view>

#include "platform/result.h"

namespace zorva {

// Converts a whole text to a number: the decimal form (blanks ignored anywhere,
// an optional exponent with E or D, at most 18 significant digits counting) or the
// radix form (&H hexadecimal, &O or & octal), each with an optional type
// character !, #, % or &. Fails with kOverflow or kTypeMismatch. A text without
// digits is 0, never a negative zero.
Result<double> text_to_number(std::string_view text);

// The single-precision value nearest to `value` (a tie goes to the even
// neighbour); fails with kOverflow beyond the single-precision range.
Result<float> to_single(double value);

}  // namespace zorva
