// The process's own standard output and standard error as the console's Terminal:
// stdio_terminal.cc holds what every system does alike, posix_terminal.cc and
// win32_terminal.cc the rest.
#pragma once

#include "platform/console.h"

namespace zorva {

// Makes a write to a pipe or socket whose reader has gone fail as any other failed
// write does, instead of ending the process (POSIX's SIGPIPE): a board that reads
// zorva's output and stops reading early must not cut a run short. Called first
// by each program; Windows has no such signal.
void ignore_broken_pipes();

class StdioTerminal : public Terminal {
 public:
  // Colour is shown when standard output is a terminal and NO_COLOR is unset or
  // empty.
  StdioTerminal();
  ~StdioTerminal() override;

  void write_out(std::string_view bytes) override;
  void write_error_line(std::string_view line) override;
  bool shows_colour() const override { return colour_; }
  // Printable as the system's terminal shows characters: in the character set of
  // the C library's locale on POSIX, in code page 437 on Windows.
  std::size_t printable_length(std::string_view bytes) const override;

 private:
  bool colour_;
};

}  // namespace zorva
