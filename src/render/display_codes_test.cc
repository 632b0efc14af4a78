#include "render/display_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zorva {
namespace {

// Writes what the reader says as one text: the text as it is, every other event
// in braces ({NL} a line end, {1F} an attribute, {CLS}, {PAUSE}).
class TraceSink : public DisplaySink {
 public:
  void text(std::string_view bytes) override {
    EXPECT_FALSE(bytes.empty());
    trace.append(bytes);
  }
  void line_end() override { trace += "{NL}"; }
  void colour(Attribute attribute) override {
    char code[8];
    std::snprintf(code, sizeof code, "{%02X}", attribute);
    trace += code;
  }
  void clear_screen() override { trace += "{CLS}"; }
  void pause() override { trace += "{PAUSE}"; }

  std::string trace;
};

std::string read_whole(std::string_view bulletin, const DisplayChoices& choices) {
  TraceSink sink;
  DisplayReader reader(choices, sink);
  reader.feed(bulletin);
  reader.finish();
  return sink.trace;
}
std::string read_whole(std::string_view bulletin, const MacroValues& values) {
  return read_whole(bulletin, DisplayChoices{.values = values});
}

// The same, fed one byte at a time: a code split between two blocks of the file.
std::string read_bytewise(std::string_view bulletin, const DisplayChoices& choices) {
  TraceSink sink;
  DisplayReader reader(choices, sink);
  for (char byte : bulletin) {
    if (!reader.feed(std::string_view(&byte, 1))) break;
  }
  reader.finish();
  return sink.trace;
}
std::string read_bytewise(std::string_view bulletin, const MacroValues& values) {
  return read_bytewise(bulletin, DisplayChoices{.values = values});
}

TEST(DisplayReaderTest, CodesAndTextAsTheScreenGetsThem) {
  const MacroValues values = {{"SYSTEMCALLSTODAY", "42"}, {"EMPTY", ""}};
  static const struct {
    std::string bulletin;
    std::string trace;
  } cases[] = {
      // Colours: background first, then foreground.
      {"@X1Fab", "{1F}ab"},
      {"a@X4Fb@X9Ec", "a{4F}b{9E}c"},
      {"@X0F@SYSTEMCALLSTODAY@@X0E", "{0F}42{0E}"},
      // @X00 saves the attribute without changing it; @XFF brings it back.
      {"@X4Fa@X00@X1Eb@XFFc", "{4F}a{1E}b{4F}c"},
      {"@XFFa", "{07}a"},
      {"@X00@X1Ea@X00@X2Cb@XFFc", "{1E}a{2C}b{1E}c"},
      // Not colour codes: shown as written.
      {"@X1", "@X1"},
      {"@X", "@X"},
      {"@X1G", "@X1G"},
      {"@XG1", "@XG1"},
      {"@x1F", "@x1F"},
      {"@X1f", "@X1f"},
      {"@X 1F", "@X 1F"},
      {"@@X01a", "@{01}a"},
      {"sysop@example.com", "sysop@example.com"},
      {"50% @ 9600", "50% @ 9600"},
      // Macros.
      {"@SYSTEMCALLSTODAY@", "42"},
      {"[@EMPTY@]", "[]"},
      {"@MESSAGESTODAY@", "@MESSAGESTODAY@"},
      {"@systemcallstoday@", "@systemcallstoday@"},
      {"@XON@", "@XON@"},
      {"@UNKNOWN@X0Eb", "@UNKNOWN{0E}b"},
      {"@" + std::string(64, 'A') + "@", "@" + std::string(64, 'A') + "@"},
      {"@" + std::string(65, 'A') + "@X01", "@" + std::string(65, 'A') + "{01}"},
      {"@CLS@@PAUSE@", "{CLS}{PAUSE}"},
      // Line ends; a line of nothing but @CLS@ or @PAUSE@ is no line.
      {"a\r\nb\nc\rd", "a{NL}b{NL}c{NL}d"},
      {"a\r\r\nb\n\rc", "a{NL}{NL}b{NL}{NL}c"},
      {"@CLS@\r\nabc\r\n", "{CLS}abc{NL}"},
      {"abc@CLS@\r\n", "abc{CLS}{NL}"},
      {"one\r\n@PAUSE@\r\ntwo\r\n", "one{NL}{PAUSE}two{NL}"},
      {"@CLS@@X07\r\n", "{CLS}{07}{NL}"},
      {"@X1F\r\n", "{1F}{NL}"},
      {"\r\n\r\n", "{NL}{NL}"},
      // NUL bytes are skipped, also inside a code; byte 26 ends the data.
      {std::string("a\0b@X\0"
                   "1F\0c",
                   10),
       "ab{1F}c"},
      {"ab\x1a@X1Fcd\r\n", "ab"},
      {"@X1\x1a"
       "F",
       "@X1"},
      {"@CLS\x1a@", "@CLS"},
      // Code page 437 bytes and other controls pass as they are.
      {"\xE3\xC4\x01\x1b[2J\t", "\xE3\xC4\x01\x1b[2J\t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_whole(c.bulletin, values), c.trace)
        << testing::PrintToString(c.bulletin);
    EXPECT_EQ(read_bytewise(c.bulletin, values), c.trace)
        << "fed byte by byte: " << testing::PrintToString(c.bulletin);
  }
}

// With a missing text, a macro the board would fill in shows that text, and the
// rest of its line follows straight after it; everything else reads as before.
TEST(DisplayReaderTest, MacrosWithoutAValueShowTheMissingText) {
  const MacroValues values = {{"SYSTEMCALLSTODAY", "42"}};
  static const struct {
    std::string missing;
    std::string bulletin;
    std::string trace;
  } cases[] = {
      {"", "Calls:  @X0F@SYSTEMCALLSTODAY@@X0E   Messages:  @X0F@MESSAGESTODAY@@X0E!",
       "Calls:  {0F}42{0E}   Messages:  {0F}{0E}!"},
      {"-", "a @MESSAGESTODAY@ b @USER_2@ c", "a - b - c"},
      // A line of nothing but such a macro stays a line; @CLS@ and @PAUSE@ act.
      {"", "@MESSAGESTODAY@\r\n@CLS@\r\n@PAUSE@\r\nx", "{NL}{CLS}{PAUSE}x"},
      // What is not a macro stays as written.
      {"", "mail@example.org, @ two words@, @@, @X1",
       "mail@example.org, @ two words@, @@, @X1"},
      {"", "@" + std::string(65, 'N') + "@", "@" + std::string(65, 'N') + "@"},
      {"", "50% @OFF", "50% @OFF"},
      {"?", "@A@B@", "?B@"},
  };
  for (const auto& c : cases) {
    const DisplayChoices choices{.values = values, .missing = c.missing};
    EXPECT_EQ(read_whole(c.bulletin, choices), c.trace)
        << testing::PrintToString(c.bulletin);
    EXPECT_EQ(read_bytewise(c.bulletin, choices), c.trace)
        << "fed byte by byte: " << testing::PrintToString(c.bulletin);
  }
}

// Steady colours: every blinking attribute is handed on in its steady form, the
// saved and restored ones too; the others are left alone.
TEST(DisplayReaderTest, SteadyColoursLeaveNothingBlinking) {
  static const struct {
    std::string bulletin;
    std::string trace;
  } cases[] = {
      {"@X09by @X81ZORVA@X09 2.0", "{09}by {09}ZORVA{09} 2.0"},
      {"@X1F@X8F@XF0@XC4", "{1F}{0F}{78}{4C}"},
      {"@X81@X00@X07@XFF!", "{09}{07}{09}!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_whole(c.bulletin, DisplayChoices{.steady = true}), c.trace)
        << testing::PrintToString(c.bulletin);
  }
  for (int attribute = 0; attribute < 256; ++attribute) {
    Attribute steady = steady_attribute(static_cast<Attribute>(attribute));
    EXPECT_FALSE(shown_colours(steady, false).blink) << attribute;
    if (attribute < 0x80) {
      EXPECT_EQ(steady, attribute);
    }
  }
}

TEST(DisplayReaderTest, NothingIsReadAfterTheEndOfTheData) {
  TraceSink sink;
  MacroValues none;
  DisplayReader reader(none, sink);
  EXPECT_TRUE(reader.feed("ab@X1"));
  EXPECT_FALSE(
      reader.feed("F\x1a"
                  "cd"));
  EXPECT_FALSE(reader.feed("ef"));
  reader.finish();
  EXPECT_EQ(sink.trace, "ab{1F}");
}

// A megabyte on one line, with a code at each end, in blocks of 4096 bytes.
TEST(DisplayReaderTest, AMegabyteLineIsShownWhole) {
  std::string line;
  for (int i = 0; line.size() < 1024 * 1024; ++i)
    line += "@A" + std::to_string(i) + " ";
  std::string bulletin = "@X1F" + line + "@X0E";
  TraceSink sink;
  MacroValues none;
  DisplayReader reader(none, sink);
  for (std::size_t at = 0; at < bulletin.size(); at += 4096) {
    ASSERT_TRUE(reader.feed(std::string_view(bulletin).substr(at, 4096)));
  }
  reader.finish();
  EXPECT_EQ(sink.trace, "{1F}" + line + "{0E}");
}

TEST(DisplayReaderTest, ShownColoursOfAnAttribute) {
  static const struct {
    Attribute attribute;
    bool ice;
    int foreground, background;
    bool blink;
  } cases[] = {
      {0x07, false, 7, 0, false}, {0x1F, false, 15, 1, false},
      {0x81, false, 1, 0, true},  {0x81, true, 1, 8, false},
      {0xFE, false, 14, 7, true}, {0xFE, true, 14, 15, false},
  };
  for (const auto& c : cases) {
    ShownColours shown = shown_colours(c.attribute, c.ice);
    EXPECT_EQ(shown.foreground, c.foreground) << int(c.attribute) << " ice " << c.ice;
    EXPECT_EQ(shown.background, c.background) << int(c.attribute) << " ice " << c.ice;
    EXPECT_EQ(shown.blink, c.blink) << int(c.attribute) << " ice " << c.ice;
  }
}

}  // namespace
}  // namespace zorva
