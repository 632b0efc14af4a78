// Files that a sysop edits by hand may start with a UTF-8 byte-order mark, which
// editors on other systems add. zorva leaves it out of the configuration file and
// the door information file, and nowhere else.
#pragma once

#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "platform/result.h"
#include "text/text_reader.h"

namespace zorva {

// The UTF-8 byte-order mark.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Opens `path` for reading as TextReader::open does; when the file's first three
// bytes are the byte-order mark, the reader starts after them. Fails as
// TextReader::open does.
Result<TextReader> open_skipping_byte_order_mark(FileSystem& files,
                                                 std::string_view path);

// Reads `file`, which must be at its first byte, as TextReader::from_file does,
// starting after the byte-order mark when the file begins with one.
Result<TextReader> read_skipping_byte_order_mark(std::unique_ptr<InputFile> file);

}  // namespace zorva
