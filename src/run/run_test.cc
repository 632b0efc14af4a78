#include "run/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

const std::string kUsage =
    "Configuration file not found.\n"
    "USAGE:  ZORVA.EXE [config file]\n";
const std::string kBanner =
    "ZORVA - Who Called Today? bulletin generator\n"
    "Version 2.0\n";

std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\r\n";
  return text;
}

std::string config_text(const std::string& door_path) {
  return lines(
      {door_path, "TODAY.TXT", "YESTERDY.TXT", "Y",        "Blue Fern",   "N",
       "Y",       "Y",         "TEST CALLER",  "NEW USER", "TEST CALLER", "",
       "Visitor", "10",        "Member",       "20",       "Regular",     "30",
       "Trusted", "50",        "Co-Sysop",     "100",      "Sysop",       "110"});
}

std::string door_text(int count = 52, const std::string& security_level = "20") {
  std::vector<std::string> door(count, "");
  if (count >= 15) door[14] = security_level;
  return lines(door);
}

class RunTest : public testing::Test {
 protected:
  ExitStatus run_with(const std::string& config_path) {
    return run({files_, clock_, terminal_}, config_path);
  }

  MemoryFileSystem files_;
  FixedClock clock_;
  CaptureTerminal terminal_;
};

TEST_F(RunTest, ReadableSetupShowsTheBannerAndEndsCleanly) {
  files_.add_file("board.cfg", config_text("DOOR.SYS"));
  files_.add_file("DOOR.SYS", door_text());

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner);
  EXPECT_EQ(terminal_.error, "");
}

TEST_F(RunTest, BannerIsColouredOnATerminal) {
  files_.add_file("board.cfg", config_text("DOOR.SYS"));
  files_.add_file("DOOR.SYS", door_text());
  terminal_.colour = true;

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            "\x1b[91mZORVA - Who Called Today? bulletin generator\n"
            "\x1b[92mVersion 2.0\n"
            "\x1b[93m\x1b[0m");
}

TEST_F(RunTest, DoorPathOfTheConfigurationMayUseBackslashes) {
  files_.add_file("board.cfg", config_text("node1\\DOOR.SYS"));
  files_.add_file("node1/DOOR.SYS", door_text());

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner);
}

TEST_F(RunTest, MissingDoorFileIsNamedAsConfigured) {
  files_.add_file("board.cfg", config_text("C:\\BBS\\DOOR.SYS"));

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kUsage);
  EXPECT_EQ(terminal_.out, kUsage);
  EXPECT_EQ(
      terminal_.error,
      "zorva: cannot open door information file: C:\\BBS\\DOOR.SYS: No such file or "
      "directory\n");
}

TEST_F(RunTest, EveryFailureBeforeTheBannerGivesTheUsageMessage) {
  const struct {
    const char* what;
    std::string config_path;
    std::string config;  // no configuration file when empty
    std::string door;    // no door information file when empty
    std::string cause;
  } cases[] = {
      {"no argument", "", config_text("DOOR.SYS"), door_text(),
       "zorva: no configuration file named on the command line\n"},
      {"configuration file missing", "board.cfg", "", door_text(),
       "zorva: cannot open configuration file: board.cfg: No such file or directory\n"},
      {"an item missing", "board.cfg", lines({"DOOR.SYS", "TODAY.TXT"}), door_text(),
       "zorva: configuration file: board.cfg: item 3 missing\n"},
      {"door information file missing", "board.cfg", config_text("DOOR.SYS"), "",
       "zorva: cannot open door information file: DOOR.SYS: No such file or "
       "directory\n"},
      {"door information file short", "board.cfg", config_text("DOOR.SYS"),
       door_text(51), "zorva: door information file: DOOR.SYS: holds only 51 lines\n"},
      {"door line 15 beyond single precision", "board.cfg", config_text("DOOR.SYS"),
       door_text(52, "1E39"),
       "zorva: door information file: DOOR.SYS: line 15 is not a number that fits: "
       "overflow\n"},
      {"door path empty", "board.cfg", config_text(""), door_text(),
       "zorva: cannot open door information file: : empty file name\n"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    if (!c.config.empty()) files.add_file("board.cfg", c.config);
    if (!c.door.empty()) files.add_file("DOOR.SYS", c.door);
    CaptureTerminal terminal;
    terminal.colour = true;

    EXPECT_EQ(run({files, clock_, terminal}, c.config_path), ExitStatus::kUsage)
        << c.what;
    EXPECT_EQ(terminal.out, kUsage) << c.what;  // no colour before the banner
    EXPECT_EQ(terminal.error, c.cause) << c.what;
  }
}

TEST_F(RunTest, DoorInformationIsNotReadWhenTheConfigurationFails) {
  files_.add_file("board.cfg", lines({"DOOR.SYS"}));
  files_.add_file("DOOR.SYS", door_text());

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kUsage);
  EXPECT_EQ(files_.open_count("DOOR.SYS"), 0);
}

}  // namespace
}  // namespace zorva
