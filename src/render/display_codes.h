// A bulletin as a caller's screen shows it: the board's "@" display codes read
// into what they do (colours, clearing the screen, waiting for a key, macros)
// and the text between them, for the renderers of zorva-view to write out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zorva {

// A PC text attribute: the background in the high four bits, the foreground in
// the low four, each an index into the 16-colour text palette (0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 to 15 their bright
// forms). A background of 8 to 15 means blinking text on the background of the
// low three bits, or a bright background where the viewer shows "ice" colours.
using Attribute = std::uint8_t;

// The attribute a screen starts with: light grey on black.
inline constexpr Attribute kStartAttribute = 0x07;

// What a bulletin does to the screen, in the order it does it.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;

  // Characters to show, as code page 437 bytes: never a line end, NUL or byte 26,
  // but possibly a TAB or another byte below 32 (which the screen shows as its
  // glyph).
  virtual void text(std::string_view bytes) = 0;

  // The end of a line.
  virtual void line_end() = 0;

  // The attribute for the characters that follow.
  virtual void colour(Attribute attribute) = 0;

  // @CLS@: the screen is cleared.
  virtual void clear_screen() = 0;

  // @PAUSE@: the board asks the caller to press a key.
  virtual void pause() = 0;
};

// A DisplaySink that writes one form of output.
class DisplayRenderer : public DisplaySink {
 public:
  // Writes whatever ends the form once the whole bulletin has been shown.
  virtual void finish() = 0;
};

// The values of board macros: "@NAME@" shows the value of NAME, as bytes.
using MacroValues = std::map<std::string, std::string, std::less<>>;

// What a reader shows for the codes that only a board can fill in, and for
// blinking text.
struct DisplayChoices {
  MacroValues values{};
  // Shown for every macro that `values` has no value for (@CLS@ and @PAUSE@ are
  // no macros): the macro's place takes this text, and the rest of its line
  // follows straight after, as it would after a value of this text. Without it,
  // such a macro stays as written.
  std::optional<std::string> missing{};
  // Blinking text is shown steady, in the bright form of its colour, on the
  // dark background it blinks on (see steady_attribute).
  bool steady = false;
};

// The end of the run of plain text in `bytes` that begins at `at`: the first
// byte from `at` on that is not printable ASCII or is "@" or a markup character
// (& < > "), or the size of `bytes`. Plain text is read as text and written as
// itself in every form, so a renderer may copy it as it stands.
std::size_t plain_text_end(std::string_view bytes, std::size_t at);

// Whether `byte` is plain text (plain_text_end).
constexpr bool is_plain_text(char byte) {
  return byte >= ' ' && byte <= '~' && byte != '@' && byte != '&' && byte != '<' &&
         byte != '>' && byte != '"';
}

// The value of an upper-case hexadecimal digit, or -1.
constexpr int hex_digit_value(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// Reads a bulletin's bytes, fed in pieces of any size, and tells its sink what
// they show. It holds at most one unfinished code between pieces, so memory stays
// flat and time linear whatever the file holds.
//
// - The data ends at the first byte 26; NUL bytes are skipped.
// - CR LF, LF and CR each end a line. A line that holds only @CLS@ and @PAUSE@
//   codes shows no line of its own: its line end is dropped.
// - "@X" and two upper-case hexadecimal digits set the attribute (background
//   first), except that @X00 saves the current attribute and @XFF restores the
//   saved one (at first, kStartAttribute). Anything else after "@X" is text.
// - "@NAME@", NAME being 1 to kMaxMacroName letters, digits and underscores:
//   @CLS@ and @PAUSE@ do what their names say; a name in the values shows its
//   value; any other shows the missing text when there is one, and otherwise
//   stays as written.
class DisplayReader {
 public:
  static constexpr std::size_t kMaxMacroName = 64;

  // `sink` must outlive the reader.
  DisplayReader(DisplayChoices choices, DisplaySink& sink)
      : choices_(std::move(choices)), sink_(sink) {}
  DisplayReader(const MacroValues& values, DisplaySink& sink)
      : DisplayReader(DisplayChoices{.values = values}, sink) {}

  // Reads the next bytes of the file. False once the data has ended; bytes fed
  // after that are ignored.
  bool feed(std::string_view bytes);

  // The end of the file: an unfinished code is shown as written.
  void finish();

  // Whether the reader holds nothing back between pieces: no unfinished code, no
  // CR whose LF may come next, and the data not ended. Only then may
  // feed_simple() read.
  bool at_rest() const { return code_.empty() && !after_cr_ && !ended_; }

  // Reads `bytes` from `at` on, as far as they are plain text (plain_text_end),
  // whole colour codes and CR LF line ends, and tells `sink` of them as feed()
  // would tell its own sink: sink.plain(text), sink.colour(attribute) and
  // sink.line_end(), called straight, with no virtual call. Stops at anything
  // else and gives back where; feed() reads on from there. The reader is at rest
  // after it. A bulletin's record lines are read this way whole: most of a long
  // bulletin.
  template <class SimpleSink>
  std::size_t feed_simple(std::string_view bytes, std::size_t at, SimpleSink& sink);

 private:
  enum class Line { kEmpty, kScreenCodesOnly, kShown };

  void show(std::string_view bytes);
  void end_line();
  // Adds `byte` to the code being read, or, when no code can begin or continue
  // with it, gives back false with the code shown as text.
  bool continue_code(char byte);
  void apply_colour_code(Attribute code);
  void apply_macro(std::string_view name);
  void shown_value(std::string_view value);
  void begin_code();
  void screen_code();

  const DisplayChoices choices_;
  DisplaySink& sink_;
  std::string code_;  // the unfinished code, from its "@"; empty when none
  Attribute current_ = kStartAttribute;
  Attribute saved_ = kStartAttribute;
  Line line_ = Line::kEmpty;
  bool after_cr_ = false;
  bool ended_ = false;
};

// Whether `name` can stand between the "@"s of a macro: 1 to
// DisplayReader::kMaxMacroName letters, digits and underscores.
bool is_macro_name(std::string_view name);

// `attribute` shown without blinking: a background of 8 to 15 becomes its dark
// form (0 to 7), on which the text blinks, and the foreground its bright form
// (8 to 15). Any other attribute is given back as it is. The credit's blinking
// dark blue on black (0x81) becomes bright blue on black (0x09).
Attribute steady_attribute(Attribute attribute);

// The colours a viewer shows for `attribute`: with `ice`, a background of 8 to 15
// is bright; without, it blinks on the colour of its low three bits.
struct ShownColours {
  int foreground;  // 0 to 15
  int background;  // 0 to 15 with ice, otherwise 0 to 7
  bool blink;
};
ShownColours shown_colours(Attribute attribute, bool ice);

// The ANSI colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white) of the palette colour `pc_colour` or of its dark form.
int ansi_colour(int pc_colour);

// Appends `bytes` as UTF-8, each byte the character the PC screen shows for it,
// except a TAB, which stays a TAB.
void append_utf8(std::string& out, std::string_view bytes);

template <class SimpleSink>
std::size_t DisplayReader::feed_simple(std::string_view bytes, std::size_t at,
                                       SimpleSink& sink) {
  const std::size_t size = bytes.size();
  while (at < size) {
    if (is_plain_text(bytes[at])) {
      const std::size_t end = plain_text_end(bytes, at + 1);
      sink.plain(bytes.substr(at, end - at));
      line_ = Line::kShown;
      at = end;
      if (at == size) break;
    }
    if (bytes[at] == '@') {
      // Only a whole colour code: the rest is feed()'s.
      if (size - at < 4 || bytes[at + 1] != 'X') break;
      const int high = hex_digit_value(bytes[at + 2]);
      const int low = hex_digit_value(bytes[at + 3]);
      if (high < 0 || low < 0) break;
      line_ = Line::kShown;
      const auto code = static_cast<Attribute>(high * 16 + low);
      if (code == 0x00) {
        saved_ = current_;
      } else {
        current_ = code == 0xFF ? saved_ : code;
        sink.colour(choices_.steady ? steady_attribute(current_) : current_);
      }
      at += 4;
    } else if (bytes[at] == '\r' && size - at >= 2 && bytes[at + 1] == '\n') {
      if (line_ != Line::kScreenCodesOnly) sink.line_end();
      line_ = Line::kEmpty;
      at += 2;
    } else {
      break;
    }
  }
  return at;
}

}  // namespace zorva
