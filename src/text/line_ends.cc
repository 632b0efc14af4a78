/*
 * Scans a file block by block for both kinds of line end, stops as soon as it has met both, and
 * rewinds the file for its next reader.
 */
#include "text/line_ends.h"

#include <memory>
#include <new>
#include <string_view>

namespace zorva {
namespace {

constexpr char kEndOfFileMark = 26;

}  // namespace

Result<std::optional<std::uint64_t>> first_line_ending_in_lf_alone(InputFile& file) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlockSize]);
  if (!buffer) return out_of_memory();
  std::uint64_t line = 1;
  std::optional<std::uint64_t> lf_alone;
  bool cr_lf = false;
  bool after_cr = false;  // the last byte other than NUL was a CR
  for (bool ended = false; !ended && !(lf_alone && cr_lf);) {
    Result<std::size_t> got = file.read({buffer.get(), kBlockSize});
    if (!got) return got.error();
    if (*got == 0) break;
    for (char byte : std::string_view(buffer.get(), *got)) {
      if (byte == kEndOfFileMark) {
        ended = true;
        break;
      }
      // Skipped before `after_cr` is set, so CR NUL LF still counts as CR LF.
      if (byte == '\0') continue;
      if (byte == '\n') {
        if (after_cr) {
          cr_lf = true;
        } else if (!lf_alone) {
          lf_alone = line;
        }
        ++line;
      }
      // Declared outside the read loop, this carries a CR that ends one block over to an LF that
      // starts the next.
      after_cr = byte == '\r';
    }
  }
  if (Status rewound = file.rewind(); !rewound) return rewound.error();
  if (lf_alone && cr_lf) return lf_alone;
  return std::optional<std::uint64_t>();
}

}  // namespace zorva
