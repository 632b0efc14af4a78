#include "platform/console.h"

#include <cstddef>
#include <string>

#include "platform/escaped_text.h"

namespace zorva {
namespace {

constexpr int kLineWidth = 80;
constexpr std::size_t kLongItem = 256;

std::string_view sgr_code(Colour colour) {
  switch (colour) {
    case Colour::kLightRed:
      return "\x1b[91m";
    case Colour::kLightGreen:
      return "\x1b[92m";
    case Colour::kYellow:
      return "\x1b[93m";
  }
  return {};
}

}  // namespace

std::size_t Terminal::printable_length(std::string_view bytes) const {
  return printable_ascii(bytes);
}

void Console::set_colour(Colour colour) {
  if (!terminal_.shows_colour()) return;
  // A colour code takes no place on the line: the column stays.
  terminal_.write_out(sgr_code(colour));
  colour_set_ = true;
}

void Console::message(std::initializer_list<std::string_view> items) {
  std::string shown;
  for (std::string_view item : items) {
    // The column can lie past the line's end (it wraps only at 256), so the
    // columns left can be negative.
    int left = kLineWidth - (column_.column() - 1);
    bool does_not_fit =
        item.size() >= kLongItem || static_cast<int>(item.size()) > left;
    if (does_not_fit && column_.column() != 1) line_end();
    // Items carry callers' text: a control byte in it would act on the
    // terminal, or on the caller's screen where a board shows zorva's output.
    // It is written, and counted, as "?".
    shown.assign(item);
    mask_control_bytes(shown);
    terminal_.write_out(shown);
    column_.advance(shown);
  }
  line_end();
}

void Console::report(std::string_view what) {
  std::string line = "zorva: ";
  line += what;
  terminal_.write_error_line(escape_unprintable(line, [this](std::string_view bytes) {
    return terminal_.printable_length(bytes);
  }));
}

void Console::finish() {
  if (!colour_set_) return;
  terminal_.write_out("\x1b[0m");
  colour_set_ = false;
}

void Console::line_end() {
  terminal_.write_out("\n");
  column_.reset();
}

}  // namespace zorva
