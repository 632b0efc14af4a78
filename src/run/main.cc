// zorva: run by the board after every call, as `zorva <configuration file>`, by
// its nightly event as `zorva --new-day <configuration file>`, and by a sysop
// setting it up as `zorva --check <configuration file>`.
#include <cstdio>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/memory_use.h"
#include "platform/native.h"
#include "platform/stdio_terminal.h"
#include "run/check.h"
#include "run/help.h"
#include "run/run.h"

#if defined(__GNUC__)
// Before the C++ library's own start asks for memory, so that the heap's first
// growth is already the one a run needs.
[[gnu::constructor(101)]] static void set_up_memory() {
  zorva::keep_blocks_in_the_heap();
}
#endif

int main(int argc, char** argv) {
#if !defined(__GNUC__)
  zorva::keep_blocks_in_the_heap();
#endif
  // A run goes on with its files when nothing reads its output any longer.
  zorva::ignore_broken_pipes();
  const zorva::CommandLine command_line = zorva::native_command_line(argc, argv);
  if (command_line.mode == zorva::Mode::kRun) {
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
  switch (command_line.mode) {
    case zorva::Mode::kNewDay:
      return static_cast<int>(zorva::run_new_day(platform, command_line.config_path));
    case zorva::Mode::kCheck:
      return static_cast<int>(zorva::check(platform, command_line.config_path));
    case zorva::Mode::kRun:
      break;
  }
  return static_cast<int>(zorva::run(platform, command_line.config_path));
}
