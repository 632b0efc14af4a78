#include "platform/command_line.h"

namespace zorva {

std::string config_path_from_arguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  std::size_t start = joined.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : joined.substr(start);
}

}  // namespace zorva
