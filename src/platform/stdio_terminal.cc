// What the process's standard streams do alike on every system; the rest of
// StdioTerminal is in posix_terminal.cc and win32_terminal.cc.
#include "platform/stdio_terminal.h"

#include <cstdio>
#include <string>

namespace zorva {

void StdioTerminal::write_error_line(std::string_view line) {
  // Whatever is still buffered for standard output comes first, so that a capture
  // of both streams together keeps the order in which the lines were written.
  std::fflush(stdout);
  std::string whole(line);
  whole += '\n';
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zorva
