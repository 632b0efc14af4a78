// zorva: run by the board after every call, as `zorva <configuration file>`, and
// by its nightly event as `zorva --new-day <configuration file>`.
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
  const zorva::CommandLine command_line = zorva::native_command_line(argc, argv);
  if (!command_line.new_day) {
    if (auto answer = zorva::answer_to(command_line.config_path)) {
      std::fwrite(answer->data(), 1, answer->size(), stdout);
      std::fflush(stdout);
      return 0;
    }
  }
  zorva::NativeFileSystem files;
  zorva::SystemClock clock;
  zorva::StdioTerminal terminal;
  const zorva::Platform platform{files, clock, terminal};
  const auto status = command_line.new_day
                          ? zorva::run_new_day(platform, command_line.config_path)
                          : zorva::run(platform, command_line.config_path);
  return static_cast<int>(status);
}
