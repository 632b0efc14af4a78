// Bulletins for screens that take ANSI escape sequences: a terminal of today
// (UTF-8 text, SGR colours) and the ANSI files that boards and art viewers show
// (code page 437 bytes, CR LF line ends).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "render/display_codes.h"
#include "render/pending_output.h"

namespace zorva {

enum class AnsiForm {
  kTerminal,  // UTF-8, "\n" line ends, bright colours as SGR 90-97 and 100-107
  kAnsFile,   // code page 437, CR LF, bright colours as SGR 1 (bold) and 5 (blink)
};

struct AnsiOptions {
  AnsiForm form = AnsiForm::kTerminal;
  // Whether colours are written at all (a terminal under NO_COLOR has none).
  bool colour = true;
  // A background of 8 to 15 is bright instead of blinking. The ANS form writes
  // both alike (SGR 5); its SAUCE record tells the viewer which is meant.
  bool ice = false;
  // Terminal form: called at @PAUSE@ once the prompt is written, to wait for a
  // key; the prompt is then erased. Without it the prompt stays as a line.
  std::function<void()> wait_for_key;
};

// Appends the bulletin to `out`, which the caller may empty between events. The
// colour is reset before each line end and at the finish, so no colour runs past
// the text. At @PAUSE@ the terminal form shows the prompt kMorePrompt on a line
// of its own; the ANS form drops it. @CLS@ clears the screen and homes the cursor.
// The terminal form shows every byte of the text as its glyph (a TAB stays a
// TAB); the ANS form keeps the bytes, except that each control byte (below 32,
// and 127) is a "?".
class AnsiRenderer final : public DisplayRenderer {
 public:
  static constexpr std::string_view kMorePrompt = "-- more --";

  AnsiRenderer(std::string& out, AnsiOptions options)
      : out_(out), options_(std::move(options)) {}

  void text(std::string_view bytes) override;
  void line_end() override;
  void colour(Attribute attribute) override { wanted_ = attribute; }
  void clear_screen() override;
  void pause() override;
  // Ends an unfinished last line (terminal form) and resets the colour.
  void finish() override;

  // Rendering's quick way (DisplayReader::feed_simple): plain text only
  // (plain_text_end), which every form writes as it stands, and a line end, as
  // text() and line_end() write them, gathered until flush().
  void plain(std::string_view bytes) {
    if (options_.colour && shown_ != wanted_) {
      put(wanted_sgr());
      shown_ = wanted_;
    }
    pending_.put(bytes);
    bytes_ += bytes.size();
    at_line_start_ = false;
  }
  void simple_line_end() {
    put(line_end_bytes());
    shown_ = -1;
    at_line_start_ = true;
    ++lines_;
  }
  // Passes on what plain() and simple_line_end() gathered; every other call
  // passes it on first.
  void flush() { pending_.flush(); }

  // How many bytes have been appended in all, and how many lines they hold (an
  // unfinished last line counts).
  std::uint64_t bytes_written() const { return bytes_; }
  std::uint64_t lines() const { return lines_ + (at_line_start_ ? 0 : 1); }

 private:
  // A line end of each form, without and with the colour's reset before it.
  static constexpr ShortPiece kLineEnds[4] = {
      ShortPiece::of("\n"), ShortPiece::of("\x1b[0m\n"), ShortPiece::of("\r\n"),
      ShortPiece::of("\x1b[0m\r\n")};

  // This form's line end, with the colour's reset before it when a colour is
  // shown.
  const ShortPiece& line_end_bytes() const {
    return kLineEnds[(options_.form == AnsiForm::kTerminal ? 0 : 2) +
                     (shown_ >= 0 ? 1 : 0)];
  }
  // The sequence that sets the wanted attribute, made once for each.
  const ShortPiece& wanted_sgr() {
    const ShortPiece& code = sgr_[wanted_];
    return code.size != 0 ? code : make_sgr();
  }
  // Writes that sequence.
  void set_colour() {
    write(wanted_sgr().view());
    shown_ = wanted_;
  }
  const ShortPiece& make_sgr();
  void write(std::string_view bytes) {
    pending_.flush();
    out_ += bytes;
    bytes_ += bytes.size();
  }
  void put(const ShortPiece& piece) {
    pending_.put(piece);
    bytes_ += piece.size;
  }
  void reset_colour();

  std::string& out_;
  AnsiOptions options_;
  Attribute wanted_ = kStartAttribute;
  int shown_ = -1;  // the attribute the screen has been set to; -1 when reset
  bool at_line_start_ = true;
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
  std::array<ShortPiece, 256> sgr_;  // each attribute's sequence, once made
  PendingOutput pending_{out_};
};

}  // namespace zorva
