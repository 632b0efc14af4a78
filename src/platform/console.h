// The console: progress lines on standard output, laid out by the 80-column item
// rule and coloured on a terminal, and one line per reported failure on standard
// error.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "platform/column_count.h"

namespace zorva {

// Where console bytes end up: the process's standard output and error in the
// program (StdioTerminal), a capture in tests.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes bytes to standard output as they are.
  virtual void write_out(std::string_view bytes) = 0;

  // Writes one line to standard error; `line` has no line end, the terminal adds
  // "\n".
  virtual void write_error_line(std::string_view line) = 0;

  // Whether colour codes belong in standard output.
  virtual bool shows_colour() const = 0;

  // The length of the printable character that `bytes` starts with, 0 when it
  // starts with none (platform/escaped_text.h). Plain ASCII unless overridden.
  virtual std::size_t printable_length(std::string_view bytes) const;
};

// Foreground colours of the 16-colour text palette that zorva uses.
enum class Colour {
  kLightGreen = 10,
  kLightRed = 12,
  kYellow = 14,
};

// Lays console messages out on a Terminal. Not thread-safe; one per run.
class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  // Sets the foreground colour for what follows; writes the colour's code only
  // when the terminal shows colour.
  void set_colour(Colour colour);

  // Writes one message: its items in order, then a line end. Before an item that
  // does not fit on what is left of the 80-column line, or that is 256 bytes or
  // longer, a line end is written first, unless the line is still empty. Each
  // control byte of an item (below 32, and 127) is written as "?", and takes its
  // column as the "?" does.
  void message(std::initializer_list<std::string_view> items);

  // Writes "zorva: " + what to standard error, each byte that the terminal would
  // not show as a character written as `\xHH`.
  void report(std::string_view what);

  // Ends the run's output: resets the colour when this console set one.
  void finish();

 private:
  void line_end();

  Terminal& terminal_;
  ColumnCount column_;
  bool colour_set_ = false;
};

}  // namespace zorva
