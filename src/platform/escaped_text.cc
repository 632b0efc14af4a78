/*
 * Two ways to make text fit for a terminal: one overwrites control bytes in place and keeps the
 * length, the other builds a copy in which unprintable bytes grow to four characters, with the
 * caller's function deciding what is printable.
 */
#include "platform/escaped_text.h"

#include <cwchar>
#include <cwctype>

namespace zorva {

void mask_control_bytes(std::string& text) {
  for (char& byte : text) {
    if (is_control_byte(static_cast<unsigned char>(byte))) byte = '?';
  }
}

std::string escape_unprintable(std::string_view text,
                               const PrintableLength& printable) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = printable(text);
    if (length == 0) {
      // Without the unsigned cast, a byte above 127 could be negative and index outside kDigits.
      auto byte = static_cast<unsigned char>(text.front());
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
      length = 1;
    } else {
      shown.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return shown;
}

std::size_t printable_ascii(std::string_view bytes) {
  auto byte = static_cast<unsigned char>(bytes.front());
  return byte >= 32 && byte < 127 ? 1 : 0;
}

std::size_t printable_in_locale(std::string_view bytes) {
  if (is_control_byte(static_cast<unsigned char>(bytes.front()))) return 0;
  // A fresh state for each call keeps a broken or cut-off character from affecting how the next
  // one is read.
  std::mbstate_t state{};
  wchar_t character = 0;
  std::size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
  // (size_t)-1: no character; (size_t)-2: an incomplete one at the end.
  if (length == 0 || length > bytes.size()) return 0;
  return std::iswprint(static_cast<std::wint_t>(character)) ? length : 0;
}

}  // namespace zorva
