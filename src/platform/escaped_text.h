// Text for a terminal that carries names and callers' fields. Standard error
// writes every byte the terminal would not show as a character, or would act on,
// as `\xHH`; standard output and zorva-view's ANSI file write each control byte
// as `?`. Either way no name can send control sequences to a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zorva {

// Whether a terminal acts on `byte` instead of showing it: the bytes below 32
// and byte 127.
constexpr bool is_control_byte(unsigned char byte) { return byte < 32 || byte == 127; }

// Writes each control byte of `text` as `?`, one byte for one.
void mask_control_bytes(std::string& text);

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
