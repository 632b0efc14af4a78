/*
 * Turns the argument list into a mode and a configuration path. Arguments are joined again, so a
 * path with single blanks needs no quotes.
 */
#include "platform/command_line.h"

#include <string_view>

namespace zorva {

std::string config_path_from_arguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // Skips blanks only, so a tab at the start stays part of the path.
  std::size_t start = joined.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : joined.substr(start);
}

CommandLine read_command_line(int argc, const char* const* argv) {
  if (argc == 3) {
    const std::string_view option = argv[1];
    // An argument list without the option; the join skips its first entry, the program's name.
    const char* const config[] = {argv[0], argv[2]};
    if (option == "--new-day")
      return {.mode = Mode::kNewDay,
              .config_path = config_path_from_arguments(2, config)};
    if (option == "--check")
      return {.mode = Mode::kCheck,
              .config_path = config_path_from_arguments(2, config)};
  }
  return {.mode = Mode::kRun, .config_path = config_path_from_arguments(argc, argv)};
}

}  // namespace zorva
