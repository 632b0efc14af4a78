// The process's own standard output and standard error as the console's Terminal.
#pragma once

#include "platform/console.h"

namespace zorva {

class StdioTerminal : public Terminal {
 public:
  // Colour is shown when standard output is a terminal and NO_COLOR is unset or
  // empty.
  StdioTerminal();
  ~StdioTerminal() override;

  void write_out(std::string_view bytes) override;
  void write_error_line(std::string_view line) override;
  bool shows_colour() const override { return colour_; }
  // Printable in the character set of the C library's current locale.
  std::size_t printable_length(std::string_view bytes) const override;

 private:
  bool colour_;
};

}  // namespace zorva
