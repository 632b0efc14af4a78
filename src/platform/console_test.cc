#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_platform.h"

namespace zorva {
namespace {

class ConsoleTest : public testing::Test {
 protected:
  CaptureTerminal terminal_;
  Console console_{terminal_};
};

TEST_F(ConsoleTest, ItemThatDoesNotFitStartsANewLine) {
  std::string a(28, 'a'), b(45, 'b'), c(19, 'c');
  console_.message({a, b, c});
  console_.message({"next"});
  EXPECT_EQ(terminal_.out, a + b + "\n" + c + "\n" + "next\n");
}

TEST_F(ConsoleTest, LineEndBeforeAnItemFollowsTheColumnCount) {
  const std::string x(300, 'x');
  static const struct {
    std::string before;  // the message's first item, which sets the column
    std::string item;
    bool line_end_first;
  } cases[] = {
      {"", x.substr(0, 80), false},
      {"", x, false},  // nothing to gain from a line end in column 1
      {x.substr(0, 40), x.substr(0, 40), false},  // fills the line exactly
      {x.substr(0, 40), x.substr(0, 41), true},
      {x.substr(0, 79), "y", false},
      {x.substr(0, 79), "yy", true},
      {x.substr(0, 1), x.substr(0, 256), true},
      {x.substr(0, 80), "", false},
      // Past the line's end the columns left are negative.
      {x.substr(0, 81), "", true},
      {x.substr(0, 100), "y", true},
      // 256 counting bytes bring the column back to 1.
      {x.substr(0, 256), "yy", false},
      {x.substr(0, 255), "y", true},
  };
  for (const auto& c : cases) {
    CaptureTerminal terminal;
    Console console(terminal);
    console.message({c.before, c.item});
    std::string expected = c.before + (c.line_end_first ? "\n" : "") + c.item + "\n";
    EXPECT_EQ(terminal.out, expected)
        << "before: " << c.before.size() << " bytes "
        << testing::PrintToString(c.before) << ", item: " << c.item.size() << " bytes";
  }
}

TEST_F(ConsoleTest, ControlBytesAreWrittenAsQuestionMarksInTheirColumns) {
  const std::string x(80, 'x');
  std::string controls;
  for (int byte = 0; byte < 32; ++byte) controls += static_cast<char>(byte);
  controls += '\x7f';
  static const struct {
    std::string before, item;  // the message's two items
    std::string out;
  } cases[] = {
      // A name that would put "rm -rf" into the terminal's clipboard.
      {"Adding data for ", "\x1b]52;c;cm0gLXJm\x07",
       "Adding data for ?]52;c;cm0gLXJm?\n"},
      {"", controls, std::string(33, '?') + "\n"},
      // "@" and code page 437 letters are text.
      {"Not outputting bulletin for ", "@X4FJ\x94rg\x80\x9b\xff",
       "Not outputting bulletin for @X4FJ\x94rg\x80\x9b\xff\n"},
      // Each "?" takes a column, that of a CR and of a TAB too.
      {x.substr(0, 60) + "\r" + x.substr(0, 19), "y",
       x.substr(0, 60) + "?" + x.substr(0, 19) + "\ny\n"},
      {x.substr(0, 78) + "\t", "y", x.substr(0, 78) + "?y\n"},
      {x.substr(0, 78) + "\t", "yy", x.substr(0, 78) + "?\nyy\n"},
  };
  for (const auto& c : cases) {
    CaptureTerminal terminal;
    Console console(terminal);
    console.message({c.before, c.item});
    EXPECT_EQ(terminal.out, c.out) << testing::PrintToString(c.before + c.item);
  }
}

TEST_F(ConsoleTest, ColoursOnlyWhenTheTerminalShowsThem) {
  for (bool shown : {false, true}) {
    CaptureTerminal terminal;
    terminal.colour = shown;
    Console console(terminal);
    console.set_colour(Colour::kLightRed);
    console.message({"ZORVA"});
    console.set_colour(Colour::kLightGreen);
    console.message({"Version 2.0"});
    console.set_colour(Colour::kYellow);
    // A colour code takes no column: "z" still fits in column 80.
    console.message({std::string(79, 'y'), "z"});
    console.finish();
    std::string y(79, 'y');
    EXPECT_EQ(terminal.out,
              shown ? "\x1b[91mZORVA\n\x1b[92mVersion 2.0\n\x1b[93m" + y + "z\n\x1b[0m"
                    : "ZORVA\nVersion 2.0\n" + y + "z\n")
        << "shows colour: " << shown;
  }
}

TEST_F(ConsoleTest, ResetOnlyAfterAColourWasSet) {
  terminal_.colour = true;
  console_.message({"Configuration file not found."});
  console_.message({"USAGE:  ZORVA.EXE [config file]"});
  console_.finish();
  EXPECT_EQ(terminal_.out,
            "Configuration file not found.\nUSAGE:  ZORVA.EXE [config file]\n");
}

TEST_F(ConsoleTest, ReportGoesToStandardErrorOnly) {
  console_.message({"before"});
  console_.report("door information file: DOOR.SYS: holds only 51 lines");
  EXPECT_EQ(terminal_.out, "before\n");
  EXPECT_EQ(terminal_.error,
            "zorva: door information file: DOOR.SYS: holds only 51 lines\n");
}

TEST_F(ConsoleTest, ReportShowsWhatTheTerminalCannotAsEscapes) {
  console_.report(
      "cannot open today's bulletin: \x1b[2J\xC3\xA9T\xC3.TXT\t: No such file");
  EXPECT_EQ(
      terminal_.error,
      "zorva: cannot open today's bulletin: \\x1b[2J\\xc3\\xa9T\\xc3.TXT\\x09: No such "
      "file\n");

  // A terminal that shows UTF-8 decides for its own characters.
  class Utf8Terminal : public CaptureTerminal {
    std::size_t printable_length(std::string_view bytes) const override {
      if (bytes.starts_with("\xC3\xA9")) return 2;
      return CaptureTerminal::printable_length(bytes);
    }
  } utf8;
  Console(utf8).report("\x1b[2J\xC3\xA9T\xC3.TXT");
  EXPECT_EQ(utf8.error, "zorva: \\x1b[2J\xC3\xA9T\\xc3.TXT\n");
}

}  // namespace
}  // namespace zorva
