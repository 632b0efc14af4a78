#include "platform/command_line.h"

#include <string_view>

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

CommandLine read_command_line(int argc, const char* const* argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--new-day") {
    const char* const config[] = {argv[0], argv[2]};
    return {.new_day = true, .config_path = config_path_from_arguments(2, config)};
  }
  return {.new_day = false, .config_path = config_path_from_arguments(argc, argv)};
}

}  // namespace zorva
