// zorva-view: shows a bulletin as a caller sees it, as `zorva-view [options] FILE`.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/native.h"
#include "platform/stdio_terminal.h"
#include "view/view.h"

int main(int argc, char** argv) {
  // Output that nobody reads any longer ends in a message, not in a signal.
  zorva::ignore_broken_pipes();
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Standard error shows names in the sysop's own character set.
  std::setlocale(LC_CTYPE, "");
  zorva::NativeFileSystem files;
  zorva::SystemClock clock;
  zorva::StdioTerminal terminal;
  const char* no_colour = std::getenv("NO_COLOR");
  zorva::ViewPlatform platform{
      .files = files,
      .clock = clock,
      .terminal = terminal,
      .output_is_terminal = zorva::standard_output_is_terminal(),
      .no_colour = no_colour != nullptr && *no_colour != '\0',
      .wait_for_key =
          [] {
            // What is shown so far must be on the screen while the key is awaited.
            std::fflush(stdout);
            zorva::wait_for_key();
          },
  };
  int status = zorva::view_main(platform, arguments);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    terminal.write_error_line(std::string("zorva-view: standard output: ") +
                              std::strerror(errno));
    return 1;
  }
  return status;
}
