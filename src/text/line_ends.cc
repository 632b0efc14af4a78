#include "text/line_ends.h"

#include <memory>
#include <new>
#include <string_view>

namespace zorva {
namespace {

constexpr char kEndOfFileMark = 26;

}  // namespace

Result<std::optional<FewerLineEnd>> fewer_line_end(InputFile& file) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlockSize]);
  if (!buffer) return out_of_memory();
  std::uint64_t line = 1;
  // Of each kind, LF alone and CR LF: the lines that end so, and the first.
  std::uint64_t count[2] = {0, 0};
  std::uint64_t first[2] = {0, 0};
  bool after_cr = false;  // the last byte other than NUL was a CR
  for (bool ended = false; !ended;) {
    Result<std::size_t> got = file.read({buffer.get(), kBlockSize});
    if (!got) return got.error();
    if (*got == 0) break;
    for (char byte : std::string_view(buffer.get(), *got)) {
      if (byte == kEndOfFileMark) {
        ended = true;
        break;
      }
      if (byte == '\0') continue;
      if (byte == '\n') {
        const int kind = after_cr ? 1 : 0;
        if (count[kind]++ == 0) first[kind] = line;
        ++line;
      }
      after_cr = byte == '\r';
    }
  }
  if (Status rewound = file.rewind(); !rewound) return rewound.error();
  if (count[0] == 0 || count[1] == 0) return std::optional<FewerLineEnd>();
  const bool lf_alone = count[0] <= count[1];
  return std::optional<FewerLineEnd>(FewerLineEnd{first[lf_alone ? 0 : 1], lf_alone});
}

}  // namespace zorva
