#include "platform/file_system.h"

namespace zorva {

std::string replacement_path(std::string_view path, int attempt) {
  std::string name = std::string(path) + ".zorva-new";
  if (attempt > 1) name.append(1, '-').append(std::to_string(attempt));
  return name;
}

std::uint64_t append_start(std::uint64_t size, std::string_view tail) {
  std::size_t mark = tail.find('\x1a');
  if (mark == std::string_view::npos) return size;
  return size - tail.size() + mark;
}

}  // namespace zorva
