// Each form of zorva-view's output for small bulletins, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "render/display_codes.h"
#include "render/render_ansi.h"
#include "render/render_html.h"
#include "render/render_text.h"
#include "render/sauce.h"

namespace zorva {
namespace {

// MESSAGESTODAY is left out on purpose of the cases that expect an unknown macro to stay as typed.
const MacroValues kValues = {{"SYSTEMCALLSTODAY", "42"}};

// Runs a whole bulletin through the general path, feed(), and not the quick one. The reader
// finishes first, so whatever it still passes on reaches the renderer before the output is ended.
void render(DisplayRenderer& renderer, std::string_view bulletin) {
  DisplayReader reader(kValues, renderer);
  reader.feed(bulletin);
  reader.finish();
  renderer.finish();
}

// The renderer writes through a reference to the string, which is therefore declared before it and
// read only after render() has finished it.
std::string ansi(std::string_view bulletin, AnsiOptions options) {
  std::string out;
  AnsiRenderer renderer(out, std::move(options));
  render(renderer, bulletin);
  return out;
}

AnsiOptions options(AnsiForm form, bool colour = true, bool ice = false) {
  AnsiOptions options;
  options.form = form;
  options.colour = colour;
  options.ice = ice;
  return options;
}

// Light grey on black, where a line's text starts; the reset before a line end.
const std::string kGrey = "\x1b[0;37;40m";
const std::string kReset = "\x1b[0m";

// In @Xbf the first hex digit is the background and the second the foreground. The PC palette and
// SGR swap red and blue, so PC 1 is SGR 34 or 44 and PC 4 is 31 or 41. In 0x9E the foreground 14
// is bright yellow, 93; the background 9 is blink plus blue, 5 and 44, or bright blue, 104, with
// ice. A colour code that no text follows writes nothing, as the @X1F@X2Fx case shows.
TEST(RenderTest, TerminalForm) {
  static const struct {
    std::string bulletin;
    bool colour, ice;
    std::string out;
  } cases[] = {
      {"ab", true, false, kGrey + "ab" + kReset + "\n"},
      {"@X1Fab\r\ncd\r\n", true, false,
       "\x1b[0;97;44mab" + kReset + "\n\x1b[0;97;44mcd" + kReset + "\n"},
      {"@X04r@X06b@X0Cl@X0Ag@X0Dm@X09u@X0Bc", true, false,
       "\x1b[0;31;40mr\x1b[0;33;40mb\x1b[0;91;40ml\x1b[0;92;40mg\x1b[0;95;40mm"
       "\x1b[0;94;40mu\x1b[0;96;40mc" +
           kReset + "\n"},
      {"@X9Ex", true, false, "\x1b[0;5;93;44mx" + kReset + "\n"},
      {"@X9Ex", true, true, "\x1b[0;93;104mx" + kReset + "\n"},
      {"@X1F@X2Fx@X0E\r\n", true, false, "\x1b[0;97;42mx" + kReset + "\n"},
      {"@CLS@\r\nab", true, false, "\x1b[2J\x1b[H" + kGrey + "ab" + kReset + "\n"},
      {"a\r\n@PAUSE@\r\nb\r\n", true, false,
       kGrey + "a" + kReset + "\n\x1b[7m-- more --\x1b[0m\n" + kGrey + "b" + kReset +
           "\n"},
      {"a@PAUSE@b", true, false,
       kGrey + "a" + kReset + "\n\x1b[7m-- more --\x1b[0m\n" + kGrey + "b" + kReset +
           "\n"},
      // NO_COLOR: no colour at all, the rest as it was.
      {"@X1Fab@X00\r\n@PAUSE@\r\n", false, false, "ab\n-- more --\n"},
      {"\xE3\xC4\xB3\x01\x1b[2J\ta\x7F\xFB", false, false, "π─│☺←[2J\ta⌂√\n"},
      {"Calls Today:  @X0F@SYSTEMCALLSTODAY@ @MESSAGESTODAY@", false, false,
       "Calls Today:  42 @MESSAGESTODAY@\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ansi(c.bulletin, options(AnsiForm::kTerminal, c.colour, c.ice)), c.out)
        << testing::PrintToString(c.bulletin) << " colour " << c.colour << " ice "
        << c.ice;
  }
}

// Checks that the prompt has reached the output string by the time the callback runs, and that it
// is erased afterwards.
TEST(RenderTest, TerminalFormWaitsAtEachPauseWhenAsked) {
  std::string out;
  int waits = 0;
  std::string shown_before_wait;
  AnsiOptions waiting = options(AnsiForm::kTerminal, false);
  waiting.wait_for_key = [&] {
    ++waits;
    // Each wait overwrites the copy, so the value compared below is from the second one: the first
    // prompt is already erased, the second still stands.
    shown_before_wait = out;
  };
  AnsiRenderer renderer(out, waiting);
  render(renderer, "a\r\n@PAUSE@\r\nb\r\n@PAUSE@\r\n");
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(shown_before_wait, "a\n-- more --\r\x1b[2Kb\n-- more --");
  EXPECT_EQ(out, "a\n-- more --\r\x1b[2Kb\n-- more --\r\x1b[2K");
}

// Brightness is a flag here: 0x1F becomes 1;37;44 and 0x81, whose background is 8, becomes
// 5;34;40. Unlike the terminal form, an unfinished last line gets its reset but no line end, and
// empty lines get no colour sequence at all.
TEST(RenderTest, AnsForm) {
  static const struct {
    std::string bulletin;
    std::string out;
  } cases[] = {
      {"@X1Fab\r\ncd", "\x1b[0;1;37;44mab" + kReset + "\r\n\x1b[0;1;37;44mcd" + kReset},
      {"@X04r@X06b@X0Cl", "\x1b[0;31;40mr\x1b[0;33;40mb\x1b[0;1;31;40ml" + kReset},
      {"@X9Ex", "\x1b[0;1;5;33;44mx" + kReset},
      {"@X81x", "\x1b[0;5;34;40mx" + kReset},
      {"@CLS@\r\n\xE3\xC4\r\n", "\x1b[2J\x1b[H" + kGrey + "\xE3\xC4" + kReset + "\r\n"},
      {"a\r\n@PAUSE@\r\n", kGrey + "a" + kReset + "\r\n"},
      {"a\x1b[2Jb\x01\x07\x08\x0e\x05\x7f\t", kGrey + "a?[2Jb???????" + kReset},
      {"\r\n\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ansi(c.bulletin, options(AnsiForm::kAnsFile)), c.out)
        << testing::PrintToString(c.bulletin);
  }
}

// A line that holds only @CLS@ or @PAUSE@ leaves no line in the output, so the last case counts
// one line and not three.
TEST(RenderTest, AnsFormCountsItsBytesAndLines) {
  static const struct {
    std::string bulletin;
    std::uint64_t lines;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {"a\r\n", 1},
      {"a\r\nb", 2},
      {"\r\n\r\n\r\n", 3},
      {"@CLS@\r\na\r\n@PAUSE@\r\n", 1},
  };
  for (const auto& c : cases) {
    std::string out;
    AnsiRenderer renderer(out, options(AnsiForm::kAnsFile));
    render(renderer, c.bulletin);
    EXPECT_EQ(renderer.lines(), c.lines) << testing::PrintToString(c.bulletin);
    // The string is not emptied between calls here, so its size is the whole count.
    // Rendering::finish() puts the same two counts into the SAUCE record.
    EXPECT_EQ(renderer.bytes_written(), out.size())
        << testing::PrintToString(c.bulletin);
  }
}

// What stands between <pre> and </pre>.
std::string html_body(std::string_view bulletin, bool ice) {
  std::string out;
  HtmlRenderer renderer(out, "TODAY.TXT", ice);
  render(renderer, bulletin);
  std::size_t start = out.find("<pre>");
  std::size_t end = out.find("</pre>");
  // Returning the page itself makes the comparison fail with something readable. The title cannot
  // be taken for the element, since its markup characters are escaped.
  if (start == std::string::npos || end == std::string::npos) return "no <pre>: " + out;
  // Steps over the five characters of the opening tag.
  start += 5;
  return out.substr(start, end - start);
}

// Class numbers are decimal, so 0x1F gives f15 b1. Setting the same attribute twice keeps one
// span, and 07, the start attribute, has none. A span is closed before a line end and opened again
// when the next line has text.
TEST(RenderTest, HtmlForm) {
  static const struct {
    std::string bulletin;
    bool ice;
    std::string body;
  } cases[] = {
      {"plain", false, "plain"},
      {"@X1Fa<b>&\"\r\nc", false,
       "<span class=\"f15 b1\">a&lt;b&gt;&amp;&quot;</span>\n"
       "<span class=\"f15 b1\">c</span>"},
      {"@X9Ex", false, "<span class=\"f14 b1 blink\">x</span>"},
      {"@X9Ex", true, "<span class=\"f14 b9\">x</span>"},
      {"@X0Aa@X0Ab@X07c", false, "<span class=\"f10 b0\">ab</span>c"},
      {"@CLS@\r\n@X04\xE3\xE3\r\n@PAUSE@\r\n", false,
       "<span class=\"f4 b0\">ππ</span>\n"},
      {"@SYSTEMCALLSTODAY@\t\x01", false, "42\t☺"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_body(c.bulletin, c.ice), c.body)
        << testing::PrintToString(c.bulletin) << " ice " << c.ice;
  }
}

TEST(RenderTest, HtmlPageStandsAlone) {
  std::string out;
  // The title takes both conversions: its markup characters become entities, and byte 0xE3 becomes
  // the UTF-8 letter pi.
  HtmlRenderer renderer(out, "<Blue & Fern>\xE3", false);
  render(renderer, "@X1Fa");
  EXPECT_TRUE(out.starts_with("<!DOCTYPE html>\n<html")) << out;
  EXPECT_NE(out.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(out.find("<title>&lt;Blue &amp; Fern&gt;π</title>"), std::string::npos);
  // The palette's blue and white, as the spans use them.
  EXPECT_NE(out.find(".f15{color:#ffffff}"), std::string::npos);
  EXPECT_NE(out.find(".b1{background:#0000aa}"), std::string::npos);
  // Colour 6 is brown on the PC, not the dark yellow #aaaa00 that the pattern of the other dark
  // colours would give.
  EXPECT_NE(out.find(".f6{color:#aa5500}"), std::string::npos);
  EXPECT_EQ(out.find("<script"), std::string::npos);
  EXPECT_EQ(out.find("http"), std::string::npos) << "the page fetches nothing";
  EXPECT_TRUE(out.ends_with("</pre>\n</body>\n</html>\n"));
}

// A lone CR, a lone LF and a CR LF pair each end one line. Lines with only a screen code vanish,
// while a truly empty line is kept.
TEST(RenderTest, TextForm) {
  static const struct {
    std::string bulletin;
    std::string out;
  } cases[] = {
      {"", ""},
      {"@CLS@\r\n@X1Fab\r\n\xC4@PAUSE@\r\n@MESSAGESTODAY@", "ab\n─\n@MESSAGESTODAY@\n"},
      {"@X0F@SYSTEMCALLSTODAY@@X0E\r\n\r\n", "42\n\n"},
      {"\xE3\t\x1b", "π\t←\n"},
      {"a\rb\nc\r\n", "a\nb\nc\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    TextRenderer renderer(out);
    render(renderer, c.bulletin);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.bulletin);
  }
}

// The code points of UTF-8 `text`; nothing when it is not UTF-8.
std::optional<std::u32string> code_points(std::string_view text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 110 (6) two bytes, 1110 (14) three. Four-byte
    // leads and stray continuation bytes get 0 and are refused; the glyphs of code page 437 need
    // at most three bytes.
    const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // Keeps the payload bits of the lead byte. Pi is CF 80: 0xCF leaves 0x0F, and shifting in the
    // six zero bits of 0x80 gives 0x3C0.
    char32_t point = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // A continuation byte has 10 as its top two bits.
      if (next >> 6 != 2) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    points += point;
    i += length;
  }
  return points;
}

// `text` without the escape sequences that the ANSI renderer writes itself: the
// colours (ESC [, digits and semicolons, m), and the clear screen and home.
std::string without_own_sequences(std::string_view text) {
  std::string rest;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\x1b[") == 0) {
      // If the text ends within the digits the result is npos, and the escape is kept like any
      // other byte.
      const std::size_t end = text.find_first_not_of("0123456789;", i + 2);
      if (end != std::string_view::npos &&
          std::string_view("mJH").find(text[end]) != std::string_view::npos) {
        // Stops on the closing letter, which the loop's own increment then skips. A sequence with
        // another letter stays in the result, where glyphs() meets its escape byte and returns -1.
        i = end;
        continue;
      }
    }
    rest += text[i];
  }
  return rest;
}

// The body of a page without its span tags, each entity as one "x".
std::string without_markup(std::string_view body) {
  // The closing tag must stay first: the code below drops the first entry and turns the others
  // into one x each.
  constexpr std::string_view kMarkup[] = {"</span>", "&lt;", "&gt;", "&amp;", "&quot;"};
  std::string rest;
  for (std::size_t i = 0; i < body.size();) {
    const std::string_view here = body.substr(i);
    if (here.starts_with("<span class=\"")) {
      // A quote in the bulletin's text is an entity, so the first quote and angle bracket found
      // here end the tag.
      i = body.find("\">", i) + 2;
      continue;
    }
    const auto* markup = std::find_if(std::begin(kMarkup), std::end(kMarkup),
                                      [&](auto m) { return here.starts_with(m); });
    if (markup == std::begin(kMarkup)) {
      i += markup->size();
    } else if (markup != std::end(kMarkup)) {
      rest += 'x';
      i += markup->size();
    } else {
      // A bare markup character is copied too, so that the caller can detect it.
      rest += body[i++];
    }
  }
  return rest;
}

// How many glyphs `text` holds apart from its line ends, a TAB of the UTF-8 forms
// counting as one; -1 when anything else in it is a byte or character that a
// terminal acts on. `utf8`: the characters of UTF-8, else code page 437 bytes.
int glyphs(std::string_view text, bool utf8) {
  if (!utf8) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      // Only the pair counts as a line end; a CR or LF alone falls to the next branch and gives
      // -1. Bytes 128 to 159 are letters in code page 437 and count as glyphs.
      if (text.compare(i, 2, "\r\n") == 0) {
        ++i;
      } else if (byte < 32 || byte == 127) {
        return -1;
      } else {
        ++count;
      }
    }
    return count;
  }
  auto points = code_points(text);
  if (!points) return -1;
  int count = 0;
  for (char32_t point : *points) {
    if (point == '\n') continue;
    // U+0080 to U+009F are control characters as well: U+009B does the work of ESC [ on terminals
    // that honour it.
    if ((point < 0x20 && point != '\t') || (point >= 0x7F && point <= 0x9F)) return -1;
    ++count;
  }
  return count;
}

TEST(RenderTest, EveryByteComesOutAsAGlyphInEveryForm) {
  // Every byte value; byte 26 would end the data.
  std::string bulletin = "@CLS@@X1E";
  for (int byte = 0; byte < 256; ++byte) {
    // LF and CR stay in the bulletin, apart from each other, so each ends a line by itself.
    if (byte != 26) bulletin += static_cast<char>(byte);
  }
  // The macro's value, 42, adds the two glyphs that bring the expected count to 254. The colour
  // changes just before it, so the count spans two attributes.
  bulletin += "@X4F@SYSTEMCALLSTODAY@\x1a";
  // Every byte but NUL, LF, CR and 26 is text, and so is the macro's value.
  constexpr int kGlyphs = 256 - 4 + 2;

  for (bool colour : {true, false}) {
    // The renderer's own sequences are taken out first; an escape byte that came from the bulletin
    // would remain and turn the count into -1.
    const std::string terminal = ansi(bulletin, options(AnsiForm::kTerminal, colour));
    EXPECT_EQ(glyphs(without_own_sequences(terminal), true), kGlyphs) << colour;
    for (bool ice : {false, true}) {
      const std::string ans = ansi(bulletin, options(AnsiForm::kAnsFile, colour, ice));
      EXPECT_EQ(glyphs(without_own_sequences(ans), false), kGlyphs) << colour << ice;
    }
  }

  std::string text;
  TextRenderer text_renderer(text);
  render(text_renderer, bulletin);
  EXPECT_EQ(glyphs(text, true), kGlyphs);

  // In the page, the text's own <, >, & and " are entities.
  const std::string body = without_markup(html_body(bulletin, false));
  // Run before the count, since glyphs() would take a leftover bracket or quote for an ordinary
  // glyph.
  EXPECT_EQ(body.find_first_of("<>\"&"), std::string::npos);
  EXPECT_EQ(glyphs(body, true), kGlyphs);
}

TEST(RenderTest, SauceTitleShowsNoControlByte) {
  std::string title;
  // Fills all 35 places of the title field: bytes 0 to 31 are controls, 32 is the space, and the
  // last two are replaced below.
  for (int byte = 0; byte < 35; ++byte) title += static_cast<char>(byte);
  title[33] = '\x7f';
  title[34] = '\x9b';  // a code page 437 letter stays, as does the space of byte 32
  std::string record = sauce_record(
      {.title = title, .date = "20261221", .data_size = 0, .lines = 0, .ice = false});
  // The title starts at 8, after byte 26 and the seven characters SAUCE00.
  EXPECT_EQ(record.substr(8, 35), std::string(32, '?') + " ?\x9b");
}

TEST(RenderTest, SauceRecordOfAnEightyColumnAnsiFile) {
  std::string record = sauce_record({.title = "TODAY.TXT",
                                     .date = "20261221",
                                     .data_size = 0x012345,
                                     .lines = 300,
                                     .ice = true});
  // Byte 26, which ends the text, and the 128 bytes of the record.
  ASSERT_EQ(record.size(), 129u);
  // Takes offsets within the record proper, past byte 26, and reads them unsigned so that values
  // above 127 compare as written.
  auto at = [&](std::size_t offset) {
    return static_cast<unsigned char>(record[1 + offset]);
  };
  EXPECT_EQ(record[0], '\x1a');
  EXPECT_EQ(record.substr(1, 7), "SAUCE00");
  // Nine characters and 26 spaces fill the field of 35.
  EXPECT_EQ(record.substr(1 + 7, 35), "TODAY.TXT" + std::string(26, ' '));
  EXPECT_EQ(record.substr(1 + 42, 40), std::string(40, ' '));  // author, group
  EXPECT_EQ(record.substr(1 + 82, 8), "20261221");
  EXPECT_EQ(at(90), 0x45);  // the size, least significant byte first
  EXPECT_EQ(at(91), 0x23);
  EXPECT_EQ(at(92), 0x01);
  EXPECT_EQ(at(93), 0x00);
  EXPECT_EQ(at(94), 1);   // character data
  EXPECT_EQ(at(95), 1);   // ANSI
  EXPECT_EQ(at(96), 80);  // columns
  EXPECT_EQ(at(97), 0);
  // 300 is 1 * 256 + 44, so the two bytes are 44 and 1.
  EXPECT_EQ(at(98), 300 % 256);  // lines
  EXPECT_EQ(at(99), 300 / 256);
  EXPECT_EQ(at(104), 0);     // no comments
  EXPECT_EQ(at(105), 0x03);  // ice, 8-pixel letters
  // The font name is padded with zero bytes, unlike the title, which is padded with spaces.
  EXPECT_EQ(record.substr(1 + 106, 22), std::string("IBM VGA") + std::string(15, '\0'));

  // Values too large for their fields: the title of 40 is cut to 35, and 70000 lines are held at
  // 65535 where plain truncation to 16 bits would give 4464.
  std::string blinking = sauce_record({.title = std::string(40, 'T'),
                                       .date = "20261221",
                                       .data_size = 1,
                                       .lines = 70000,
                                       .ice = false});
  EXPECT_EQ(blinking.substr(8, 35), std::string(35, 'T'));
  EXPECT_EQ(static_cast<unsigned char>(blinking[1 + 98]), 0xFF);  // at most 65535
  EXPECT_EQ(static_cast<unsigned char>(blinking[1 + 99]), 0xFF);
  // Bit 0 is the ice flag, so only it differs from the 0x03 above.
  EXPECT_EQ(static_cast<unsigned char>(blinking[1 + 105]), 0x02);
}

}  // namespace
}  // namespace zorva
