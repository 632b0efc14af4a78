/*
 * Turns a bulletin's bytes into sink calls, and supplies the byte scans and the colour and
 * character conversions that go with them. feed() shows runs of ordinary text and passes the bytes
 * of a code to continue_code(), which ends in a colour, a macro or the code shown as text. The
 * code, the attributes and the line's state live in the reader, so a piece may end anywhere. Byte
 * 26 or finish() ends the reading for good.
 */
#include "render/display_codes.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/code_page_437.h"

namespace zorva {
namespace {

constexpr char kEndOfData = '\x1a';

bool is_name_byte(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '_';
}

// Whether `byte` needs more than being shown: it ends a line, is skipped, ends the
// data or may begin a code.
constexpr auto kSpecial = [] {
  // This set is narrower than what stops plain_text_end(): "&", "<" and bytes from 0x80 up are
  // ordinary text to feed(), so they stay inside its runs.
  std::array<bool, 256> special{};
  for (char byte : {'@', '\r', '\n', '\0', kEndOfData})
    special[static_cast<unsigned char>(byte)] = true;
  return special;
}();

// The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative index.
bool is_special(char byte) { return kSpecial[static_cast<unsigned char>(byte)]; }

std::size_t plain_text_end_bytewise(const char* data, std::size_t size,
                                    std::size_t at) {
  while (at < size && is_plain_text(data[at])) ++at;
  return at;
}

#if defined(__SSE2__)
// Sixteen bytes at a time: a bit for each byte of `from` that is not plain. One
// added to a byte below a space or above "~" makes a signed byte below "!";
// '"' and '&' are the two bytes that read as '&' with bit 2 set, '<' and '>'
// those that read as '>' with bit 1 set.
unsigned stops16(const char* from) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  __m128i stop = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8('!'));
  stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
  stop = _mm_or_si128(
      stop, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x04)), _mm_set1_epi8('&')));
  stop = _mm_or_si128(
      stop, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x02)), _mm_set1_epi8('>')));
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

// `at` must not be past `size`, or the unsigned `size - at` wraps. Fewer than 16 remaining bytes
// go to the bytewise scan, so no load reads past the end.
std::size_t plain_text_end_sse2(const char* data, std::size_t size, std::size_t at) {
  while (size - at >= 16) {
    const unsigned mask = stops16(data + at);
    // Bit n of the mask stands for byte n, so the lowest set bit is the first stop: a mask of
    // 0b11000 gives at + 3.
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
    at += 16;
  }
  return plain_text_end_bytewise(data, size, at);
}
#endif

}  // namespace

std::size_t plain_text_end(std::string_view bytes, std::size_t at) {
#if defined(__SSE2__)
  return plain_text_end_sse2(bytes.data(), bytes.size(), at);
#else
  return plain_text_end_bytewise(bytes.data(), bytes.size(), at);
#endif
}

bool DisplayReader::feed(std::string_view bytes) {
  if (ended_) return false;
  std::size_t run = 0;  // where the text not yet shown begins
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Inside a code or after a CR every byte must be looked at singly, so the quick skip is only
    // for the state between them.
    if (code_.empty() && !after_cr_) {
      // The text up to the next byte that needs more than being shown.
      while (i < bytes.size() && !is_special(bytes[i])) ++i;
      if (i == bytes.size()) break;
    }
    char byte = bytes[i];
    show(bytes.substr(run, i - run));
    run = i + 1;
    if (after_cr_) {
      after_cr_ = false;
      if (byte == '\n') continue;
    }
    // Tested before the code is continued, so a NUL inside "@X1F" does not break it.
    if (byte == '\0') continue;
    if (byte == kEndOfData) {
      finish();
      return false;
    }
    // When this gives back false the old code is already shown and `byte` is still unread, so it
    // goes on below and may itself begin a code: "@@X01" shows "@" and then sets 0x01.
    if (!code_.empty() && continue_code(byte)) continue;
    if (byte == '@') {
      begin_code();
    } else if (byte == '\r' || byte == '\n') {
      end_line();
      after_cr_ = byte == '\r';
    } else {
      show(bytes.substr(i, 1));
    }
  }
  show(bytes.substr(run));
  return true;
}

void DisplayReader::finish() {
  if (ended_) return;
  // Moved out and cleared first, so that no code is left over; a second call returns early at
  // `ended_`.
  std::string unfinished = std::move(code_);
  code_.clear();
  show(unfinished);
  ended_ = true;
}

void DisplayReader::show(std::string_view bytes) {
  if (bytes.empty()) return;
  sink_.text(bytes);
  line_ = Line::kShown;
}

void DisplayReader::end_line() {
  if (line_ != Line::kScreenCodesOnly) sink_.line_end();
  line_ = Line::kEmpty;
}

bool DisplayReader::continue_code(char byte) {
  std::string_view name = std::string_view(code_).substr(1);
  // Takes "X" and "X1" but not "XO", whose second letter is no hex digit; that one goes on as a
  // possible macro name, as in "@XON@".
  if (name.size() <= 2 && name.starts_with('X') && hex_digit_value(byte) >= 0 &&
      (name.size() == 1 || hex_digit_value(name[1]) >= 0)) {
    if (name.size() == 1) {
      code_ += byte;
      return true;
    }
    auto code =
        static_cast<Attribute>(hex_digit_value(name[1]) * 16 + hex_digit_value(byte));
    code_.clear();
    apply_colour_code(code);
    return true;
  }
  if (byte == '@' && !name.empty()) {
    // `name` views code_, and apply_macro() may refill code_ through begin_code(), so the macro is
    // read from a string of its own.
    std::string whole = std::move(code_);
    code_.clear();
    apply_macro(std::string_view(whole).substr(1));
    return true;
  }
  // The limit keeps code_ at 65 bytes or fewer, "@" included; one more name byte turns it all into
  // text.
  if (is_name_byte(byte) && name.size() < kMaxMacroName) {
    code_ += byte;
    return true;
  }
  std::string shown = std::move(code_);
  code_.clear();
  show(shown);
  return false;
}

// Codes 0x00 and 0xFF are taken for saving and restoring, so neither can be set as a colour. The
// attributes are kept as written, and blinking is removed only in what the sink gets.
void DisplayReader::apply_colour_code(Attribute code) {
  line_ = Line::kShown;
  if (code == 0x00) {
    saved_ = current_;
    return;
  }
  current_ = code == 0xFF ? saved_ : code;
  sink_.colour(choices_.steady ? steady_attribute(current_) : current_);
}

void DisplayReader::apply_macro(std::string_view name) {
  if (name == "CLS") {
    sink_.clear_screen();
    screen_code();
  } else if (name == "PAUSE") {
    sink_.pause();
    screen_code();
  } else if (auto value = choices_.values.find(name); value != choices_.values.end()) {
    shown_value(value->second);
  } else if (choices_.missing) {
    shown_value(*choices_.missing);
  } else {
    // Not a macro: its closing "@" may begin the next code.
    show("@");
    // For "@UNKNOWN@X0E" this shows "@UNKNOWN", and the second "@" then starts the colour code.
    show(name);
    begin_code();
  }
}

// An empty value still counts as shown, so its line keeps its line end, but the sink is never
// called with empty text.
void DisplayReader::shown_value(std::string_view value) {
  line_ = Line::kShown;
  if (!value.empty()) sink_.text(value);
}

void DisplayReader::begin_code() {
  code_.clear();
  code_.push_back('@');
}

void DisplayReader::screen_code() {
  // Only an empty line changes state: after text or a colour, a screen code leaves the line end in
  // place.
  if (line_ == Line::kEmpty) line_ = Line::kScreenCodesOnly;
}

bool is_macro_name(std::string_view name) {
  if (name.empty() || name.size() > DisplayReader::kMaxMacroName) return false;
  for (char byte : name) {
    if (!is_name_byte(byte)) return false;
  }
  return true;
}

Attribute steady_attribute(Attribute attribute) {
  if (attribute < 0x80) return attribute;
  // For 0xC4 this gives 0x40 | 0x04 | 0x08 = 0x4C: bit 7 goes, and the foreground gains its bright
  // bit.
  return static_cast<Attribute>((attribute & 0x70) | (attribute & 0x0F) | 0x08);
}

ShownColours shown_colours(Attribute attribute, bool ice) {
  int background = attribute >> 4;
  bool high = background >= 8;
  return {attribute & 0x0F, ice ? background : background & 7, high && !ice};
}

int ansi_colour(int pc_colour) {
  // The PC palette has blue in bit 0 and red in bit 2, ANSI the reverse, so 1 and 4 change places,
  // as do 3 and 6. Brightness is masked off: 12 gives 1, as 4 does.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc_colour & 7];
}

void append_utf8(std::string& out, std::string_view bytes) {
  // Printable ASCII and TAB are themselves: taken a run at a time.
  static constexpr auto kItself = [] {
    std::array<bool, 256> itself{};
    for (int byte = ' '; byte <= '~'; ++byte) itself[byte] = true;
    itself['\t'] = true;
    return itself;
  }();
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = i;
    while (run < bytes.size() && kItself[static_cast<unsigned char>(bytes[run])]) ++run;
    out.append(bytes.data() + i, run - i);
    // A run that reaches the end leaves no byte to convert; without this check the next line would
    // read past `bytes`.
    if (run == bytes.size()) break;
    out += cp437_to_utf8(static_cast<unsigned char>(bytes[run]));
    i = run + 1;
  }
}

}  // namespace zorva
