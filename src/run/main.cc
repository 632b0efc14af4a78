// zorva: run by the board after every call, as `zorva <configuration file>`.
#include <cstdio>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/native.h"
#include "platform/stdio_terminal.h"
#include "run/help.h"
#include "run/run.h"

int main(int argc, char** argv) {
  // A run goes on with its files when nothing reads its output any longer.
  zorva::ignore_broken_pipes();
  const std::string command_line = zorva::native_config_path(argc, argv);
  if (auto answer = zorva::answer_to(command_line)) {
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  zorva::NativeFileSystem files;
  zorva::SystemClock clock;
  zorva::StdioTerminal terminal;
  const auto status = zorva::run({files, clock, terminal}, command_line);
  return static_cast<int>(status);
}
