// zorva: run by the board after every call, as `zorva <configuration file>`.
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/posix_file_system.h"
#include "platform/stdio_terminal.h"
#include "run/run.h"

int main(int argc, char** argv) {
  zorva::PosixFileSystem files;
  zorva::SystemClock clock;
  zorva::StdioTerminal terminal;
  const auto status = zorva::run({files, clock, terminal},
                                 zorva::config_path_from_arguments(argc, argv));
  return static_cast<int>(status);
}
