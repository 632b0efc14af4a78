// What the zorva binary tells a sysop who asks it for help, or whose files are not
// quite what it reads: the answers to --help and --version, a byte-order mark
// skipped, and standard error lines that name files safely.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "run/test_board.h"
#include "test_system.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

using test_board::kUsage;

// The example board's configuration with its line `number` (from 1) set to `text`.
std::string config_with(int number, const std::string& text) {
  std::string config = read_file(kExampleBoard / "zorva.cfg");
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) start = config.find("\r\n", start) + 2;
  return config.replace(start, config.find("\r\n", start) - start, text);
}

class SysopMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(board_.empty());
    fs::copy_file(kExampleBoard / "zorva.cfg", board_ / "zorva.cfg");
    fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / "DOOR.SYS");
  }

  // Runs zorva in the board's directory with `arguments`, in the locale `locale`.
  ProcessOutcome run_zorva(const std::vector<std::string>& arguments,
                           const std::string& locale = "C") {
    return run_child(zorva_command(arguments), board_, {"LC_ALL=" + locale});
  }

  // How many entries the board's directory holds.
  long board_entries() const {
    return std::distance(fs::directory_iterator(board_), fs::directory_iterator());
  }

  const TemporaryDirectory directory_{"zorva-messages-"};
  const fs::path board_ = directory_.path();
};

TEST_F(SysopMessagesTest, HelpAndVersionAnswerOnlyTheirExactCommandLines) {
  for (const char* word : {"--help", "-h"}) {
    ProcessOutcome help = run_zorva({word});
    EXPECT_EQ(help.exit_status, 0) << word;
    EXPECT_TRUE(help.out.starts_with("Usage: zorva CONFIGURATION-FILE\n")) << help.out;
    EXPECT_NE(help.out.find("zorva(1)"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "") << word;
  }
  ProcessOutcome version = run_zorva({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "zorva 2.0\n");
  EXPECT_EQ(version.err, "");

  // With anything else, they are a configuration path like any other.
  ProcessOutcome more = run_zorva({"--help", "zorva.cfg"});
  EXPECT_EQ(more.exit_status, 1);
  EXPECT_EQ(more.out, kUsage);
  EXPECT_EQ(more.err,
            "zorva: cannot open configuration file: --help zorva.cfg: No such file or "
            "directory\n");
  // Nothing was written beside the configuration and DOOR.SYS.
  EXPECT_EQ(board_entries(), 2);
}

TEST_F(SysopMessagesTest, AByteOrderMarkBeforeEitherFileIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  // An editor's configuration, and a door information file with LF line ends.
  write_file(board_ / "zorva.cfg", mark + read_file(kExampleBoard / "zorva.cfg"));
  std::string door = read_file(kExampleBoard / "DOOR.SYS");
  std::erase(door, '\r');
  // A local login: only a skipped mark leaves line 1 exactly "COM0:".
  door.replace(0, door.find('\n'), "COM0:");
  write_file(board_ / "DOOR.SYS", mark + door);

  ProcessOutcome run = run_zorva({"zorva.cfg"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(
      run.out.ends_with("Not outputting bulletin for NIGHT OWL:  Local Login.\n"))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(SysopMessagesTest, AConfigurationWithBothKindsOfLineEndIsRefused) {
  // An editor that writes LF alone added a line to a file of CR LF lines.
  std::string config = read_file(kExampleBoard / "zorva.cfg");
  std::size_t end = 0;
  for (int line = 1; line <= 5; ++line) end = config.find("\r\n", end) + 2;
  write_file(board_ / "zorva.cfg", config.erase(end - 2, 1));

  ProcessOutcome run = run_zorva({"zorva.cfg"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, kUsage);
  EXPECT_EQ(run.err,
            "zorva: configuration file: zorva.cfg: mixes line ends: line 5 ends in LF "
            "alone\n");
  EXPECT_EQ(board_entries(), 2);
}

TEST_F(SysopMessagesTest, StandardErrorNamesFilesSafely) {
  const std::string not_found = ": No such file or directory";
  const std::string hint = " (drive letters are not used on this system)";
  const struct {
    const char* what;
    int line;            // of the configuration
    std::string text;    // put there
    std::string locale;  // zorva's LC_ALL
    int exit_status;
    std::string err;
  } cases[] = {
      {"DOS door path", 1, "C:\\BBS\\DOOR.SYS", "C", 1,
       "zorva: cannot open door information file: C:\\BBS\\DOOR.SYS" + not_found +
           hint},
      {"DOS bulletin path", 2, "d:\\bbs\\TODAY.TXT", "C", 2,
       "zorva: cannot open today's bulletin: d:\\bbs\\TODAY.TXT" + not_found + hint},
      {"no drive letter", 1, "1:DOOR.SYS", "C", 1,
       "zorva: cannot open door information file: 1:DOOR.SYS" + not_found},
      {"control sequence", 1, "\x1b]0;owned\x07\x1b[2J.SYS", "C", 1,
       "zorva: cannot open door information file: \\x1b]0;owned\\x07\\x1b[2J.SYS" +
           not_found},
      {"UTF-8 in the C locale", 1, "T\xC3\xBCR.SYS", "C", 1,
       "zorva: cannot open door information file: T\\xc3\\xbcR.SYS" + not_found},
      {"UTF-8 in a UTF-8 locale", 1, "T\xC3\xBCR.SYS", "C.UTF-8", 1,
       "zorva: cannot open door information file: T\xC3\xBCR.SYS" + not_found},
      {"code page 437 in a UTF-8 locale", 1, "T\x81R.SYS", "C.UTF-8", 1,
       "zorva: cannot open door information file: T\\x81R.SYS" + not_found},
  };
  for (const auto& c : cases) {
    write_file(board_ / "zorva.cfg", config_with(c.line, c.text));
    ProcessOutcome run = run_zorva({"zorva.cfg"}, c.locale);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.what;
    EXPECT_EQ(run.err, c.err + "\n") << c.what;
  }
}

}  // namespace
}  // namespace zorva
