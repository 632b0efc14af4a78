// Lines for the sysop's terminal that carry names and callers' fields: every byte
// the terminal would not show as a character, or would act on, is written as
// `\xHH`, so no name can send control sequences to the terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zorva {

// The length in bytes of the printable character that `bytes` starts with, or 0
// when it does not start with one. `bytes` is never empty.
using PrintableLength = std::function<std::size_t(std::string_view bytes)>;

// `text` with each byte that does not belong to a printable character written as
// a backslash, "x" and two lower-case hexadecimal digits.
std::string escape_unprintable(std::string_view text, const PrintableLength& printable);

// Printable characters of plain ASCII: the bytes 32 to 126, one at a time.
std::size_t printable_ascii(std::string_view bytes);

// Printable characters of the character set that the C library's current locale
// (LC_CTYPE) gives: a whole multibyte character that the locale counts as
// printable. Bytes below 32 and 127 never are.
std::size_t printable_in_locale(std::string_view bytes);

}  // namespace zorva
