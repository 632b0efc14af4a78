/*
 * Recognises UTF-16 from a file's first bytes alone, and separately opens a file through a wrapper
 * that drops a leading UTF-8 mark before lines are split.
 */
#include "text/byte_order_mark.h"

#include <memory>
#include <utility>

namespace zorva {

bool saved_as_utf16(std::string_view first_bytes) {
  first_bytes = first_bytes.substr(0, kUtf16FirstBytes);
  if (first_bytes.starts_with("\xFF\xFE") || first_bytes.starts_with("\xFE\xFF"))
    return true;
  // The byte of each pair that holds the character, 0 for little-endian text.
  auto pairs_hold_ascii = [first_bytes](std::size_t character) {
    // An odd last byte is ignored: 5 bytes make two pairs, 3 bytes only one, too few to decide.
    const std::size_t pairs = first_bytes.size() / 2;
    if (pairs < 2) return false;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
      // With `character` 1, "\0A\0B" gives bytes 1 and 3 here and the NULs at 0 and 2. Without the
      // cast, bytes above 127 could be negative and pass the range check.
      const auto held = static_cast<unsigned char>(first_bytes[2 * pair + character]);
      if (held == 0 || held > 127 || first_bytes[2 * pair + 1 - character] != '\0')
        return false;
    }
    return true;
  };
  return pairs_hold_ascii(0) || pairs_hold_ascii(1);
}

Result<TextReader> open_skipping_byte_order_mark(FileSystem& files,
                                                 std::string_view path,
                                                 StrayCrs stray_crs) {
  Result<std::unique_ptr<InputFile>> file = files.open_input(path);
  if (!file) return file.error();
  return TextReader::from_file(
      std::make_unique<FirstBytesInput>(std::move(*file), kByteOrderMark.size(),
                                        kByteOrderMark),
      stray_crs);
}

}  // namespace zorva
