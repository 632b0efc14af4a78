// The command lines that ask zorva about itself instead of naming a configuration
// file: `--help` (or `-h`) and `--version`.
#pragma once

#include <optional>
#include <string_view>

namespace zorva {

// What zorva prints on standard output for `command_line`, the arguments joined as
// for a configuration path, when it is exactly `--help`, `-h` or `--version`;
// nothing for every other command line, which names a configuration file.
std::optional<std::string_view> answer_to(std::string_view command_line);

}  // namespace zorva
