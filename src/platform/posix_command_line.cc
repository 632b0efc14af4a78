// The command line on POSIX systems: the arguments are the bytes the board passed.
#include "platform/command_line.h"

namespace zorva {

CommandLine native_command_line(int argc, char** argv) {
  return read_command_line(argc, argv);
}

}  // namespace zorva
