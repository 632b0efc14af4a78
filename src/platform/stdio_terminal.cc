#include "platform/stdio_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/escaped_text.h"

namespace zorva {
namespace {

bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace

StdioTerminal::StdioTerminal() : colour_(colour_wanted()) {}

StdioTerminal::~StdioTerminal() { std::fflush(stdout); }

void StdioTerminal::write_out(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::size_t StdioTerminal::printable_length(std::string_view bytes) const {
  return printable_in_locale(bytes);
}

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
