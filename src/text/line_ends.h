// Files that a sysop edits by hand can end up with both kinds of line end: an
// editor that writes LF alone, used on a file of CR LF lines, leaves its own
// lines ending in LF alone among them. TextReader ends a line only at a CR in a
// file that holds one, so such a line reads joined to the next. zorva refuses a
// configuration file like that, naming the line.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// The number of the first line that ends in LF alone, in a file that also has a
// line ending in CR LF; nothing when its lines end in one way only. Lines are
// counted from 1, each LF ending one, as editors count them. Reads `file`, which
// must be at its first byte, to the end of its data (the end of the file or its
// first byte 26), NUL bytes invisible as to every read, and moves it back to its
// first byte. Fails when the file system refuses a read or the move, and as
// out_of_memory() when its block cannot be had.
Result<std::optional<std::uint64_t>> first_line_ending_in_lf_alone(InputFile& file);

}  // namespace zorva
