#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/escaped_text.h"
#include "platform/stdio_terminal.h"

namespace zorva {
namespace {

// Whether standard output is a terminal, with its buffering set as the C library
// would set it: by lines on a terminal, in blocks otherwise. Set here, it need not
// be looked up again when the first byte is written.
bool set_up_standard_output() {
  static char buffer[BUFSIZ];
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  std::setvbuf(stdout, buffer, terminal ? _IOLBF : _IOFBF, sizeof buffer);
  return terminal;
}

bool colour_wanted(bool terminal) {
  const char* no_colour = std::getenv("NO_COLOR");
  return terminal && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

StdioTerminal::StdioTerminal() : colour_(colour_wanted(set_up_standard_output())) {}

StdioTerminal::~StdioTerminal() { std::fflush(stdout); }

void StdioTerminal::write_out(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::size_t StdioTerminal::printable_length(std::string_view bytes) const {
  // Standard error shows names in the sysop's own character set. Its locale is
  // loaded when a line first needs it: a clean run writes none.
  static const bool locale_set = std::setlocale(LC_CTYPE, "") != nullptr;
  (void)locale_set;
  return printable_in_locale(bytes);
}

}  // namespace zorva
