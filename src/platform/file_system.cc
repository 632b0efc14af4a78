#include "platform/file_system.h"

#include <algorithm>
#include <memory>
#include <new>

namespace zorva {

std::string replacement_path(std::string_view path, int attempt) {
  std::string name = std::string(path) + ".zorva-new";
  if (attempt > 1) name.append(1, '-').append(std::to_string(attempt));
  return name;
}

Status OutputFile::write_both(std::string_view first, std::string_view second) {
  if (Status written = write(first); !written) return written;
  return write(second);
}

Status OutputFile::copy_from(InputFile& from, std::uint64_t length) {
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlockSize]);
  if (!block) return out_of_memory();
  while (length > 0) {
    Result<std::size_t> got =
        from.read({block.get(),
                   static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlockSize))});
    if (!got) return got.error();
    if (*got == 0) return Error{ErrorCode::kIoError, "file shrank while read"};
    if (Status written = write({block.get(), *got}); !written) return written;
    length -= *got;
  }
  return {};
}

std::uint64_t append_start(std::uint64_t size, std::string_view tail) {
  std::size_t mark = tail.find('\x1a');
  if (mark == std::string_view::npos) return size;
  return size - tail.size() + mark;
}

Error lock_timeout(std::chrono::milliseconds wait) {
  std::string reason = "held by another run for ";
  if (wait < std::chrono::seconds(1)) {
    reason += std::to_string(wait.count()) + " ms";
  } else {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    reason += std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return {ErrorCode::kLockTimeout, reason};
}

}  // namespace zorva
