// zorva: run by the board after every call, as `zorva <configuration file>`.
#include "platform/clock.h"
#include "platform/native.h"
#include "platform/stdio_terminal.h"
#include "run/run.h"

int main(int argc, char** argv) {
  zorva::NativeFileSystem files;
  zorva::SystemClock clock;
  zorva::StdioTerminal terminal;
  const auto status =
      zorva::run({files, clock, terminal}, zorva::native_config_path(argc, argv));
  return static_cast<int>(status);
}
