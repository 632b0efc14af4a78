// The command line on POSIX systems: the arguments are the bytes the board passed.
#include "platform/command_line.h"

namespace zorva {

std::string native_config_path(int argc, char** argv) {
  return config_path_from_arguments(argc, argv);
}

}  // namespace zorva
