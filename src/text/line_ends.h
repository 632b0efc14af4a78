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

// The line end of fewer lines in a file whose lines end in both ways, and the first
// line that ends so: the lines an editor of the other kind added, which are the
// ones to mend. LF alone when both kinds end as many lines.
struct FewerLineEnd {
  std::uint64_t line;  // counted from 1, each LF ending one, as editors count them
  bool lf_alone;       // LF alone; otherwise CR LF

  bool operator==(const FewerLineEnd&) const = default;
};

// The fewer kind of line end in a file that has lines ending in CR LF and lines
// ending in LF alone; nothing when its lines end in one way only. Reads `file`,
// which must be at its first byte, to the end of its data (the end of the file or
// its first byte 26), NUL bytes invisible as to every read, and moves it back to
// its first byte. Fails when the file system refuses a read or the move, and as
// out_of_memory() when its block cannot be had.
Result<std::optional<FewerLineEnd>> fewer_line_end(InputFile& file);

}  // namespace zorva
