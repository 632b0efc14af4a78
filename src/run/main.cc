// zorva: run by the board after every call, as `zorva <configuration file>`.
#include <clocale>
#include <cstdio>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/posix_file_system.h"
#include "platform/stdio_terminal.h"
#include "run/help.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const std::string command_line = zorva::config_path_from_arguments(argc, argv);
  if (auto answer = zorva::answer_to(command_line)) {
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  // Standard error shows names in the sysop's own character set.
  std::setlocale(LC_CTYPE, "");
  zorva::PosixFileSystem files;
  zorva::SystemClock clock;
  zorva::StdioTerminal terminal;
  const auto status = zorva::run({files, clock, terminal}, command_line);
  return static_cast<int>(status);
}
