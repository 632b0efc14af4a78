// Files that a sysop edits by hand may start with a UTF-8 byte-order mark, which
// editors on other systems add. zorva leaves it out of the configuration file and
// the door information file, and nowhere else. A file saved as UTF-16 ("Unicode"
// in Windows editors) is told apart by its first bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_system.h"
#include "platform/result.h"
#include "text/text_reader.h"

namespace zorva {

// The UTF-8 byte-order mark.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How many of a file's first bytes saved_as_utf16 looks at.
inline constexpr std::size_t kUtf16FirstBytes = 8;

// Whether a file whose first bytes are `first_bytes` (up to kUtf16FirstBytes of
// them are looked at) was saved as UTF-16 text: it begins with a UTF-16
// byte-order mark, FF FE or FE FF, or with at least two ASCII characters each
// followed by a NUL (little-endian) or each after one (big-endian).
bool saved_as_utf16(std::string_view first_bytes);

// Opens `path` for reading as TextReader::open does, a CR doing what `stray_crs`
// says; when the file's first three bytes are the byte-order mark, the reader
// starts after them (and they are not looked at for line ends). Fails as
// TextReader::open does.
Result<TextReader> open_skipping_byte_order_mark(
    FileSystem& files, std::string_view path, StrayCrs stray_crs = StrayCrs::kEndLines);

}  // namespace zorva
