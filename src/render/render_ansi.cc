#include "render/render_ansi.h"

#include <utility>

#include "platform/escaped_text.h"

namespace zorva {
namespace {

// The SGR sequence that sets `attribute` from a reset state.
std::string sgr(Attribute attribute, AnsiForm form, bool ice) {
  ShownColours shown = shown_colours(attribute, ice);
  std::string code = "\x1b[0;";
  if (form == AnsiForm::kTerminal) {
    if (shown.blink) code += "5;";
    code += std::to_string((shown.foreground < 8 ? 30 : 90) +
                           ansi_colour(shown.foreground));
    code += ';';
    code += std::to_string((shown.background < 8 ? 40 : 100) +
                           ansi_colour(shown.background));
  } else {
    if (shown.foreground >= 8) code += "1;";
    if ((attribute >> 4) >= 8) code += "5;";
    code += std::to_string(30 + ansi_colour(shown.foreground));
    code += ';';
    code += std::to_string(40 + ansi_colour(shown.background));
  }
  return code + 'm';
}

}  // namespace

void AnsiRenderer::text(std::string_view bytes) {
  pending_.flush();
  if (bytes.empty()) return;
  if (options_.colour && shown_ != wanted_) set_colour();
  if (options_.form == AnsiForm::kTerminal) {
    std::string shown;
    append_utf8(shown, bytes);
    write(shown);
  } else {
    // A control byte of the bulletin's own would act on a terminal that shows
    // the file (ESC starts a sequence, BEL rings, BS and CR move the cursor, SO
    // changes the character set): only the line ends and sequences written here
    // may.
    const std::size_t start = out_.size();
    write(bytes);
    for (std::size_t at = start; at < out_.size(); ++at) {
      if (is_control_byte(static_cast<unsigned char>(out_[at]))) out_[at] = '?';
    }
  }
  at_line_start_ = false;
}

void AnsiRenderer::line_end() {
  pending_.flush();
  // The reset and the line end in one write.
  write(line_end_bytes().view());
  shown_ = -1;
  at_line_start_ = true;
  ++lines_;
}

void AnsiRenderer::clear_screen() {
  pending_.flush();
  write("\x1b[2J\x1b[H");
  at_line_start_ = true;
}

void AnsiRenderer::pause() {
  pending_.flush();
  if (options_.form != AnsiForm::kTerminal) return;
  if (!at_line_start_) line_end();
  reset_colour();
  if (options_.colour) write("\x1b[7m");
  write(kMorePrompt);
  if (options_.colour) write("\x1b[0m");
  if (options_.wait_for_key) {
    options_.wait_for_key();
    write("\r\x1b[2K");
  } else {
    line_end();
  }
}

void AnsiRenderer::finish() {
  pending_.flush();
  if (options_.form == AnsiForm::kTerminal && !at_line_start_) line_end();
  reset_colour();
}

const ShortPiece& AnsiRenderer::make_sgr() {
  return sgr_[wanted_] = ShortPiece::of(sgr(wanted_, options_.form, options_.ice));
}

void AnsiRenderer::reset_colour() {
  if (shown_ < 0) return;
  write("\x1b[0m");
  shown_ = -1;
}

}  // namespace zorva
