/*
 * Feeds command lines and small bulletins to zorva-view and compares the messages, exit status and
 * written bytes with exact expectations. Two tests stop at parse_view_command and look at its
 * Result; the others go through ViewRun, which hands view_main in-memory files, a fixed clock and
 * a capturing terminal. A test adds its files and sets the terminal flags first, calls run, then
 * reads the captured output and error. One ViewRun can serve several runs, so tests that reuse it
 * clear the captured text they compare in between.
 */
#include "view/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_platform.h"

namespace zorva {
namespace {

// zorva-view run on in-memory files, its output captured.
struct ViewRun {
  // Builds the platform anew from the fields at the call, so flags changed between runs take
  // effect in the next one. The files and captured text are held by reference and carry over. The
  // key callback returns at once and counts, so a test of @PAUSE@ does not block.
  int run(const std::vector<std::string_view>& arguments) {
    ViewPlatform platform{.files = files,
                          .clock = clock,
                          .terminal = terminal,
                          .output_is_terminal = output_is_terminal,
                          .no_colour = no_colour,
                          .wait_for_key = [this] { ++keys_waited; }};
    return view_main(platform, arguments);
  }

  MemoryFileSystem files;
  // Fixed so that the date in a SAUCE record can be compared: it is written as 20261221.
  FixedClock clock{local_time(2026, 12, 21, 20, 15)};
  CaptureTerminal terminal;
  bool output_is_terminal = false;
  bool no_colour = false;
  int keys_waited = 0;
};

TEST(ViewTest, CommandLines) {
  // Static because the static table below holds string_views into these strings. They sit on
  // either side of the limit on a macro's name: 64 characters are accepted, 65 refused.
  static const std::string longest_name = std::string(64, 'N') + "=1";
  static const std::string too_long_a_name = std::string(65, 'N') + "=1";
  static const struct {
    std::vector<std::string_view> arguments;
    std::string error;  // empty when the command line is good
  } cases[] = {
      {{"TODAY.TXT"}, ""},
      {{"--ans", "--sauce", "--ice", "TODAY.TXT"}, ""},
      {{"--set", "SYSTEMCALLSTODAY=42", "--set=MESSAGESTODAY=", "TODAY.TXT"}, ""},
      {{"--html", "--html", "--", "--odd name"}, ""},
      {{}, "no FILE named"},
      {{"A.TXT", "B.TXT"}, "only one FILE can be shown at a time"},
      {{"--ans", "--html", "A.TXT"},
       "only one of --terminal, --ans, --html and --text can be named"},
      {{"--sauce", "A.TXT"}, "--sauce belongs to --ans"},
      {{"--colour", "A.TXT"}, "unknown option --colour"},
      {{"--\x1b[2J", "A.TXT"}, "unknown option --\x1b[2J"},
      {{"A.TXT", "--set"}, "--set needs NAME=VALUE"},
      {{"--set", "=1", "A.TXT"},
       "--set takes NAME=VALUE, NAME being letters, digits and underscores"},
      {{"--set", "NO-NAME=1", "A.TXT"},
       "--set takes NAME=VALUE, NAME being letters, digits and underscores"},
      {{"--set", longest_name, "A.TXT"}, ""},
      {{"--set", too_long_a_name, "A.TXT"},
       "--set takes NAME=VALUE, NAME being letters, digits and underscores"},
      {{"--set", "NAME", "A.TXT"},
       "--set takes NAME=VALUE, NAME being letters, digits and underscores"},
      {{"--set", "NAME=a\nb", "A.TXT"},
       "--set: the value of NAME holds a control character"},
      {{"--missing=", "--no-blink", "--ans", "--sauce", "A.TXT"}, ""},
      {{"--missing", "-", "A.TXT"}, ""},
      {{"A.TXT", "--missing"}, "--missing needs the TEXT to show"},
      {{"--missing=a\tb", "A.TXT"}, "--missing: the text holds a control character"},
      {{"--set", "NAME=a\x7f", "A.TXT"},
       "--set: the value of NAME holds a control character"},
      {{"--missing=\x7f", "A.TXT"}, "--missing: the text holds a control character"},
      {{"--missingness", "A.TXT"}, "unknown option --missingness"},
      {{"--settle", "A.TXT"}, "unknown option --settle"},
      {{"--ice", "--no-blink", "A.TXT"},
       "--ice and --no-blink cannot be named together"},
  };
  for (const auto& c : cases) {
    Result<ViewCommand> command = parse_view_command(c.arguments);
    // Printed as a quoted list, so a failure tells which row of the table it belongs to.
    std::string shown = testing::PrintToString(c.arguments);
    if (c.error.empty()) {
      EXPECT_TRUE(command.ok()) << shown << ": " << command.error().message;
    } else {
      // An assertion that ends the test, since the error read next is there only when parsing
      // failed.
      ASSERT_FALSE(command.ok()) << shown;
      // The hint at the end is the same for every refusal, so the table leaves it out and it is
      // joined on here.
      EXPECT_EQ(command.error().message,
                c.error + " (zorva-view --help lists the options)")
          << shown;
    }
  }
}

// Covers how values are split and repeated. A macro's value starts after the first "=", so B=x=y
// gives B the value "x=y"; of two settings of A the later stays, so A is "2".
TEST(ViewTest, OptionsAsRead) {
  std::vector<std::string_view> arguments = {"--ans", "--sauce", "--ice",
                                             "--set", "A=1",     "--set=B=x=y",
                                             "--set", "A=2",     "TODAY.TXT"};
  Result<ViewCommand> command = parse_view_command(arguments);
  ASSERT_TRUE(command.ok()) << command.error().message;
  const ViewOptions& options = command->options;
  EXPECT_EQ(options.form, ViewForm::kAns);
  EXPECT_TRUE(options.sauce);
  EXPECT_TRUE(options.ice);
  EXPECT_FALSE(options.pause);
  EXPECT_EQ(options.values, (MacroValues{{"A", "2"}, {"B", "x=y"}}));
  EXPECT_EQ(options.path, "TODAY.TXT");
  EXPECT_EQ(options.missing, std::nullopt);
  EXPECT_FALSE(options.steady);

  std::vector<std::string_view> leaving_out = {"--missing=n/a", "--no-blink",
                                               "--missing", "", "TODAY.TXT"};
  // This assignment replaces what `options` above refers to, so the checks from here on read
  // through `command` instead.
  command = parse_view_command(leaving_out);
  ASSERT_TRUE(command.ok()) << command.error().message;
  // Holds only for a value that is present and empty. That differs from nullopt, checked above for
  // a command line without --missing: an empty text leaves unknown macros out. The later --missing
  // also replaces "n/a".
  EXPECT_EQ(command->options.missing, "");
  EXPECT_TRUE(command->options.steady);
}

// The foot and the counts line of zorva's own bulletins, exported for a board that
// knows neither the macros nor blinking: --missing= leaves the macros out, and
// --no-blink shows the credit's blinking dark blue as the bright blue around it.
TEST(ViewTest, ExportsForABoardWithoutMacrosOrBlinking) {
  ViewRun view;
  view.files.add_file(
      "TODAY.TXT",
      "                 Calls Today:  @X0F@SYSTEMCALLSTODAY@@X0E      @X0CMessages "
      "Today:  @X0F@MESSAGESTODAY@@X0E\r\n"
      "                         @X09Generated by @X81ZORVA@X09 Version 2.0\r\n");
  const std::string calls = std::string(17, ' ') + "Calls Today:  ";
  const std::string credit = std::string(25, ' ');
  // In the ANS row both macros vanish, so no bright white run is written for @X0F. The yellow of
  // the first line's last @X0E carries over to the second line's 25 spaces. There @X81 turns
  // steady and becomes the same bright blue as @X09, so the whole credit is one run with a single
  // colour sequence.
  static const struct {
    std::vector<std::string_view> arguments;
    std::string out;
  } cases[] = {
      {{"--text", "--missing=", "TODAY.TXT"},
       calls + "      Messages Today:  \n" + credit +
           "Generated by ZORVA Version 2.0\n"},
      {{"--text", "--missing=-", "--set=MESSAGESTODAY=7", "TODAY.TXT"},
       calls + "-      Messages Today:  7\n" + credit +
           "Generated by ZORVA Version 2.0\n"},
      {{"--ans", "--missing=", "--no-blink", "TODAY.TXT"},
       "\x1b[0;37;40m" + calls +
           "\x1b[0;1;33;40m      \x1b[0;1;31;40mMessages Today:  " +
           "\x1b[0m\r\n\x1b[0;1;33;40m" + credit +
           "\x1b[0;1;34;40mGenerated by ZORVA Version 2.0\x1b[0m\r\n"},
  };
  for (const auto& c : cases) {
    // The terminal keeps adding to its captured output, so without this a row would be compared
    // with the earlier rows' text as well.
    view.terminal.out.clear();
    ASSERT_EQ(view.run(c.arguments), 0) << view.terminal.error;
    EXPECT_EQ(view.terminal.out, c.out) << testing::PrintToString(c.arguments);
  }

  view.terminal.out.clear();
  ASSERT_EQ(view.run({"--html", "--no-blink", "TODAY.TXT"}), 0);
  // One span over the whole credit shows that ZORVA took the colour of the text around it; a
  // colour of its own would have split the span.
  EXPECT_NE(
      view.terminal.out.find("<span class=\"f9 b0\">Generated by ZORVA Version 2.0"),
      std::string::npos)
      << view.terminal.out;
  EXPECT_EQ(view.terminal.out.find("class=\"f1 b0 blink\""), std::string::npos);
}

TEST(ViewTest, AFileThatCannotBeReadIsOneLineAndStatusOne) {
  ViewRun view;
  view.files.add_file("BROKEN.TXT", std::string(100000, 'x'));
  // The failure comes at 70000 of 100000 bytes, after a good open, so this row covers an error in
  // the middle of reading, where the other rows fail on opening.
  view.files.fail_read("BROKEN.TXT", 70000,
                       {ErrorCode::kIoError, "Input/output error"});
  view.files.fail_open("SECRET.TXT", {ErrorCode::kAccessDenied, "Permission denied"});
  // The last row has an escape byte in the path. The message must show it as the four characters
  // \x1b, so that a file's name cannot send a control sequence to the terminal.
  static const struct {
    std::string_view path;
    std::string error;
  } cases[] = {
      {"MISSING.TXT", "zorva-view: MISSING.TXT: No such file or directory\n"},
      {"SECRET.TXT", "zorva-view: SECRET.TXT: Permission denied\n"},
      {"BROKEN.TXT", "zorva-view: BROKEN.TXT: Input/output error\n"},
      {"\x1b[2J.TXT", "zorva-view: \\x1b[2J.TXT: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    view.terminal.error.clear();
    EXPECT_EQ(view.run({"--text", c.path}), 1) << c.path;
    EXPECT_EQ(view.terminal.error, c.error) << c.path;
  }
}

TEST(ViewTest, TheFormFollowsWhereOutputGoes) {
  // NO_COLOR matters only while the form is being chosen by default: it turns the terminal form
  // into plain text, but a named --ans keeps its colours. The same @X1F also differs by form:
  // bright white is 97 with LF on the terminal, and 1;37 with CR LF in an ANS file.
  static const struct {
    std::vector<std::string_view> arguments;
    bool output_is_terminal, no_colour;
    std::string out;
  } cases[] = {
      {{"B.TXT"}, false, false, "ab\n"},
      {{"B.TXT"}, true, false, "\x1b[0;97;44mab\x1b[0m\n"},
      {{"B.TXT"}, true, true, "ab\n"},
      {{"--terminal", "B.TXT"}, false, false, "\x1b[0;97;44mab\x1b[0m\n"},
      {{"--text", "B.TXT"}, true, false, "ab\n"},
      {{"--ans", "B.TXT"}, true, true, "\x1b[0;1;37;44mab\x1b[0m\r\n"},
  };
  for (const auto& c : cases) {
    ViewRun view;
    view.files.add_file("B.TXT", "@X1Fab\r\n");
    view.output_is_terminal = c.output_is_terminal;
    view.no_colour = c.no_colour;
    EXPECT_EQ(view.run(c.arguments), 0);
    EXPECT_EQ(view.terminal.out, c.out)
        << testing::PrintToString(c.arguments) << " terminal " << c.output_is_terminal
        << " NO_COLOR " << c.no_colour;
    EXPECT_EQ(view.terminal.error, "");
  }
}

TEST(ViewTest, WaitsForAKeyOnlyWithPause) {
  // The file holds two @PAUSE@ codes, hence two keys. With --ans the option is accepted but
  // nothing waits.
  static const struct {
    std::vector<std::string_view> arguments;
    int keys;
  } cases[] = {
      {{"--terminal", "P.TXT"}, 0},
      {{"--terminal", "--pause", "P.TXT"}, 2},
      {{"--ans", "--pause", "P.TXT"}, 0},
  };
  for (const auto& c : cases) {
    ViewRun view;
    view.files.add_file("P.TXT", "@PAUSE@\r\nx@PAUSE@\r\n");
    EXPECT_EQ(view.run(c.arguments), 0);
    EXPECT_EQ(view.keys_waited, c.keys) << testing::PrintToString(c.arguments);
  }
}

// Any bytes at all: NULs, every byte value, a megabyte without a line end, in
// many blocks, and nothing after the byte 26.
TEST(ViewTest, AnyBytesAreShown) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    // Byte 26 ends the bulletin and "@" can begin a code, so both are left out to let the
    // remaining 254 values be compared one for one.
    if (byte != 26 && byte != '@') bytes += static_cast<char>(byte);
  }
  std::string big;
  while (big.size() < 1024 * 1024) big += bytes;
  ViewRun view;
  view.files.add_file("ANY.TXT", big +
                                     "\x1a"
                                     "@X1Fafter");
  ASSERT_EQ(view.run({"--ans", "ANY.TXT"}), 0);
  std::string expected;
  for (char byte : big) {
    if (byte == '\0') continue;
    if (byte == '\r' || byte == '\n') continue;  // line ends, checked below
    // A plain char may be signed; without the cast, bytes from 128 up could be negative, fall
    // below 32 and be expected as "?" instead of themselves.
    const auto value = static_cast<unsigned char>(byte);
    expected += value < 32 || value == 127 ? '?' : byte;  // no control byte
  }
  std::string shown;
  for (char byte : view.terminal.out) {
    if (byte != '\r' && byte != '\n') shown += byte;
  }
  const std::string grey = "\x1b[0;37;40m";
  const std::string reset = "\x1b[0m";
  std::string without_colours;
  // Steps over the two sequences the renderer should write here and copies the rest. Any other
  // sequence stays in the text and makes the comparison fail; an escape byte from the file cannot
  // be mistaken for one, as it is expected as "?".
  for (std::size_t at = 0; at < shown.size();) {
    if (shown.compare(at, grey.size(), grey) == 0) {
      at += grey.size();
    } else if (shown.compare(at, reset.size(), reset) == 0) {
      at += reset.size();
    } else {
      without_colours += shown[at++];
    }
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of about a megabyte.
  EXPECT_TRUE(without_colours == expected) << "the bytes shown differ from the file's";
  EXPECT_EQ(view.terminal.out.find("after"), std::string::npos);
}

TEST(ViewTest, AnsExportWithSauce) {
  ViewRun view;
  view.files.add_file("dir/TODAY.TXT", "@X1Fab\r\ncd\r\n");
  ASSERT_EQ(view.run({"--ans", "--sauce", "dir/TODAY.TXT"}), 0);
  const std::string data = "\x1b[0;1;37;44mab\x1b[0m\r\n\x1b[0;1;37;44mcd\x1b[0m\r\n";
  const std::string& out = view.terminal.out;
  // The byte 26 and the 128 bytes of the record follow the data. It must hold before the fixed
  // offsets below are read.
  ASSERT_EQ(out.size(), data.size() + 129);
  EXPECT_EQ(out.substr(0, data.size()), data);
  EXPECT_EQ(out.substr(data.size(), 8),
            "\x1a"
            "SAUCE00");
  EXPECT_EQ(out.substr(data.size() + 8, 9), "TODAY.TXT");
  // The 1 skips the byte 26; 82, 90 and 98 are offsets within the record.
  EXPECT_EQ(out.substr(data.size() + 1 + 82, 8), "20261221");
  // Looks at the lowest byte of the size alone, which is enough while the data stays under 256
  // bytes; here it is 40, two lines of 20.
  EXPECT_EQ(static_cast<unsigned char>(out[data.size() + 1 + 90]), data.size());
  EXPECT_EQ(static_cast<unsigned char>(out[data.size() + 1 + 98]), 2);  // lines
}

// The exports are titled with the file's own name, without the directories
// before it, whichever separator the path uses.
TEST(ViewTest, TheTitleIsTheFilesName) {
  for (std::string_view path :
       {"TODAY.TXT", "bbs/TODAY.TXT", "bbs\\TODAY.TXT", "C:\\BBS\\TODAY.TXT"}) {
    ViewRun view;
    view.files.add_file(std::string(path), "ab\r\n");
    ASSERT_EQ(view.run({"--ans", "--sauce", path}), 0) << path << view.terminal.error;
    // Refers to the captured output itself, so it must be used before the clear below empties it.
    const std::string& ans = view.terminal.out;
    const std::size_t sauce = ans.find("\x1aSAUCE00");
    ASSERT_NE(sauce, std::string::npos) << path;
    // Ten characters for a name of nine: the space shows that the title ends there and is padded.
    EXPECT_EQ(ans.substr(sauce + 8, 10), "TODAY.TXT ") << path;

    view.terminal.out.clear();
    ASSERT_EQ(view.run({"--html", path}), 0) << path;
    EXPECT_NE(view.terminal.out.find("<title>TODAY.TXT</title>"), std::string::npos)
        << path;
  }
}

// No file is added or named, so both options must be answered before a missing FILE is complained
// about.
TEST(ViewTest, HelpAndVersion) {
  ViewRun view;
  EXPECT_EQ(view.run({"--version"}), 0);
  EXPECT_EQ(view.terminal.out, "zorva-view 2.0\n");
  view.terminal.out.clear();
  EXPECT_EQ(view.run({"--help"}), 0);
  EXPECT_TRUE(view.terminal.out.starts_with("Usage: zorva-view ")) << view.terminal.out;
  EXPECT_EQ(view.terminal.error, "");
}

}  // namespace
}  // namespace zorva
