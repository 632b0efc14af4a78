/*
 * Tests reading, recording and rolling over the state kept between runs, with the run's files,
 * clock, terminal and failure list all held in memory. A case puts files in place, sets the clock
 * where the date matters, calls the functions under test, then compares file contents, the
 * DayState and the failure codes. The codes are checked as closely as the results, since a
 * passed-over failure shows nowhere else. The fixture's read() performs both start-of-run reads in
 * sequence.
 */
#include "history/day_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

// The length limit is exact: "123456789" has nine characters and is refused. The empty node passes
// because all_of holds for an empty range. The NUL case gives its length, 2, since a plain literal
// would end at the NUL and become the valid node "1".
TEST(NodeFilePathTest, OnlyShortPlainNodesNameAFile) {
  const struct {
    std::string node;
    std::optional<std::string> path;
  } cases[] = {
      {"1", "last1.dat"},
      {"12", "last12.dat"},
      {"03", "last03.dat"},
      {"", "last.dat"},
      {"node-7_B", "lastnode-7_B.dat"},
      {"123456789", std::nullopt},
      {"../x", std::nullopt},
      {"/etc", std::nullopt},
      {"a b", std::nullopt},
      {"1.", std::nullopt},
      {"\x8e", std::nullopt},
      {std::string("1\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the node, so a NUL or a byte such as 0x8e stays readable in a failure
    // message.
    EXPECT_EQ(node_file_path(c.node), c.path) << testing::PrintToString(c.node);
  }
}

// GoogleTest builds a new fixture for each test, so nothing carries over between tests, but rows
// looped over within one test share the same files, clock and failures.
class DayStateTest : public testing::Test, protected InMemoryRun {
 protected:
  DayState read(const std::string& node = "2") {
    DoorInfo door;
    // DoorLine counts lines from 1 and the array from 0, hence the subtraction.
    door.lines[static_cast<int>(DoorLine::kNode) - 1] = node;
    std::optional<TextReader> date_file;
    DayState day;
    read_last_call(env, door, day);
    read_stored_date(env, day, date_file);
    // The reader itself ends with this function, so only whether the file was opened is kept. That
    // is true even when no item could be read from it.
    date_file_open_ = date_file.has_value();
    return day;
  }

  bool date_file_open_ = false;
};

TEST_F(DayStateTest, StateFilesAreReadAsDelimitedItems) {
  const struct {
    const char* what;
    std::string last_call;
    std::string date;
    // Fields left out take their defaults, so both flags for the date must stay false. That needs
    // a clock that does not read 07-14-1995, or the "as written" row would set today_recorded. In
    // the comma row the items are SMITH, JOHN, 14:02 and 127, so the time lands in last_calls and
    // 127 is not read. In the binary row the NUL is dropped and 0x1a ends the data, leaving the
    // time empty.
    DayState expected;
  } cases[] = {
      {"as written",
       "NIGHT OWL\r\n14:02\r\n127\r\n",
       "07-14-1995\r\n",
       {"NIGHT OWL", "14:02", "07-14-1995", "127"}},
      {"written before the number of calls was kept",
       "NIGHT OWL\r\n14:02\r\n",
       "07-14-1995\r\n",
       {"NIGHT OWL", "14:02", "07-14-1995", std::nullopt}},
      {"an empty number of calls",
       "NIGHT OWL\r\n14:02\r\n\r\n",
       "07-14-1995\r\n",
       {"NIGHT OWL", "14:02", "07-14-1995", ""}},
      {"a comma in the name",
       "SMITH, JOHN\r\n14:02\r\n127\r\n",
       "07-14-1995\r\n",
       {"SMITH", "JOHN", "07-14-1995", "14:02"}},
      {"blanks around the name",
       "  NIGHT OWL \r\n 14:02\r\n",
       "07-14-1995",
       {"NIGHT OWL", "14:02", "07-14-1995"}},
      {"a quoted name",
       "\"NIGHT, OWL\"\r\n14:02\r\n",
       "\"07-14-1995\"",
       {"NIGHT, OWL", "14:02", "07-14-1995"}},
      {"one item, no line ends",
       "NIGHT OWL",
       "07-14-95",
       {"NIGHT OWL", "", "07-14-95"}},
      {"empty files", "", "", {"", "", ""}},
      {"a date beyond the first bytes",
       "NIGHT OWL\r\n14:02\r\n",
       "            07-14-1995,x\r\n",
       {"NIGHT OWL", "14:02", "07-14-1995"}},
      {"binary bytes",
       std::string("\x01\xff\0NAME\x1a\r\nlost", 12),
       "\x1a"
       "07-14-1995",
       {"\x01\xffNAME", "", ""}},
  };
  for (const auto& c : cases) {
    files.add_file("last2.dat", c.last_call);
    files.add_file("date.dat", c.date);
    // Failures pile up across rows, so they are cleared for the check below to name the right row.
    failures.errors.clear();
    EXPECT_EQ(read(), c.expected) << c.what;
    EXPECT_TRUE(date_file_open_) << c.what;
    // Running out of items is the one failure these rows may report; read_item does not count it
    // as a reason to leave the day unsettled.
    for (const auto& error : failures.errors) {
      EXPECT_EQ(error.code, ErrorCode::kPastEnd) << c.what << ": " << error.message;
    }
  }
}

// Today's date with its line end is 12 bytes and 13 are examined, so an extra CR LF shows up as a
// differing 13th byte. An absent or empty file still leaves the day settled; other errors do not.
TEST_F(DayStateTest, TheDateFileTellsWhetherTheDayIsKnownAndRecorded) {
  const Error broken{ErrorCode::kIoError, "Input/output error"};
  const struct {
    const char* what;
    std::optional<std::string> date;  // no "date.dat" when empty
    std::optional<Error> open_error;
    std::optional<std::size_t> read_error_after;
    bool unsettled;
    bool today_recorded;
  } cases[] = {
      {"today's date", "07-14-1995\r\n", {}, {}, false, true},
      {"yesterday's date", "07-13-1995\r\n", {}, {}, false, false},
      {"today's date and more", "07-14-1995\r\n\r\n", {}, {}, false, false},
      {"today's date without its line end", "07-14-1995", {}, {}, false, false},
      {"an empty file", "", {}, {}, false, false},
      {"no file", std::nullopt, {}, {}, false, false},
      {"a file that cannot be opened", "07-14-1995\r\n", broken, {}, true, false},
      {"a file that cannot be read", "07-14-1995\r\n", {}, 4, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fresh;
    // Drops the previous row's file and injected errors; otherwise the "no file" row would still
    // find a date.dat.
    files = std::move(fresh);
    clock.time = local_time(1995, 7, 14, 23, 59);
    if (c.date) files.add_file("date.dat", *c.date);
    if (c.open_error) files.fail_open("date.dat", *c.open_error);
    if (c.read_error_after) files.fail_read("date.dat", *c.read_error_after, broken);
    DayState day = read();
    EXPECT_EQ(day.unsettled, c.unsettled);
    EXPECT_EQ(day.today_recorded, c.today_recorded);
  }
}

TEST_F(DayStateTest, MissingFilesLeaveTheStateEmpty) {
  // Equality covers the flags too, so this also checks that a missing date.dat does not make the
  // day unsettled.
  EXPECT_EQ(read(), DayState{});
  EXPECT_EQ(failure_codes(),
            (std::vector<ErrorCode>{ErrorCode::kNotFound, ErrorCode::kNotFound}));
  EXPECT_FALSE(date_file_open_);
}

TEST_F(DayStateTest, ANodeThatNamesNoFileIsRefusedAndNeverOpened) {
  files.add_file("date.dat", "07-14-1995\r\n");
  // Refusing the node does not stop the date from being read.
  EXPECT_EQ(read("../x"), (DayState{"", "", "07-14-1995"}));
  // ASSERT rather than EXPECT, because the next check indexes the first error.
  ASSERT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kRefused});
  EXPECT_EQ(failures.errors[0].message,
            "cannot keep the node's last call: node \"../x\": not a name of up to 8 "
            "letters, digits, \"-\" or \"_\"");

  DoorInfo door;
  door.lines[static_cast<int>(DoorLine::kNode) - 1] = "../x";
  record_call(env, door);
  // record_call returned before opening anything, so no file was created for the node.
  EXPECT_EQ(files.paths(), std::vector<std::string>{"date.dat"});
}

TEST_F(DayStateTest, TheCallAndTheDateAreRecordedWhole) {
  DoorInfo door;
  door.lines[static_cast<int>(DoorLine::kNode) - 1] = "12";
  // The blanks and comma must reach the file unquoted and untrimmed, although reading them back as
  // items would split this name in two.
  door.lines[static_cast<int>(DoorLine::kFullName) - 1] = " SMITH, JOHN ";
  door.lines[static_cast<int>(DoorLine::kCallTime) - 1] = "2:02 pm";
  door.lines[static_cast<int>(DoorLine::kTotalCalls) - 1] = "1,024";
  files.add_file("last12.dat", "OLD\r\nCALL\r\n");
  // A one-digit month and day show the zero padding: 3 and 9 become "03-09".
  clock.time = local_time(2001, 3, 9, 23, 59, 59, 99);

  record_call(env, door);
  // today_recorded starts false here; if it were true, record_date would return without writing.
  DayState day;
  record_date(env, day);
  EXPECT_EQ(files.contents("last12.dat"), " SMITH, JOHN \r\n2:02 pm\r\n1,024\r\n");
  EXPECT_EQ(files.contents("date.dat"), "03-09-2001\r\n");
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{});
}

TEST_F(DayStateTest, TheRolloverRenamesTodaysLogOntoYesterdays) {
  // The unfinished line and the 0x1a byte show that the rename carries the log over byte for byte,
  // whatever a text reader would make of it.
  const std::string log = "NEWER\r\nOLDER\r\nno line end\x1a junk";
  files.add_file("lastcall.dat", log);
  files.add_file("yestcall.dat", "the day before\r\n");
  BulletinConfig config;
  config.yesterday_bulletin_path = "YESTERDY.TXT";

  // The third value is the stored date, which dates the bulletin; today's date comes from the
  // clock.
  DayState day{"", "", "07-14-1995"};
  roll_over_day(env, config, day);
  EXPECT_EQ(terminal.out,
            "Copying today's data to yesterday's data.\n"
            "Outputting bulletin for Who Called Yesterday?\n");
  EXPECT_EQ(files.contents("lastcall.dat"), std::nullopt);
  EXPECT_EQ(files.contents("yestcall.dat"), log);
  // A missing bulletin becomes an empty string, in which the search finds nothing, so the check
  // fails cleanly.
  EXPECT_NE(
      files.contents("YESTERDY.TXT").value_or("").find("NEWER@X0F\r\nOLDER@X0B\r\n"),
      std::string::npos);
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{});
}

TEST_F(DayStateTest, ARolloverWithoutTodaysLogKeepsYesterdays) {
  files.add_file("yestcall.dat", "the day before\r\n");
  BulletinConfig config;
  config.yesterday_bulletin_path = "YESTERDY.TXT";

  DayState day;
  roll_over_day(env, config, day);
  EXPECT_EQ(files.contents("yestcall.dat"), "the day before\r\n");
  // The failed rename is the only failure reported. It leaves yesterday's log alone, and the
  // bulletin is then written from that older log.
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kNotFound});
}

TEST_F(DayStateTest, ARolloverThatCannotRecordTheDayLeavesBothLogs) {
  files.add_file("lastcall.dat", "TODAY\r\n");
  files.add_file("yestcall.dat", "the day before\r\n");
  // Makes record_date fail, the first step of the rollover, on which all the others depend.
  files.fail_create("date.dat", {ErrorCode::kAccessDenied, "Permission denied"});
  BulletinConfig config;
  config.yesterday_bulletin_path = "YESTERDY.TXT";

  DayState day{"", "", "07-14-1995"};
  roll_over_day(env, config, day);
  EXPECT_TRUE(day.unsettled);
  // The copying message comes after the date is recorded, so silence shows that the rollover
  // stopped before it.
  EXPECT_EQ(terminal.out, "");
  // Neither date.dat nor the bulletin may appear.
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"lastcall.dat", "yestcall.dat"}));
  EXPECT_EQ(files.contents("lastcall.dat"), "TODAY\r\n");
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kAccessDenied});
}

}  // namespace
}  // namespace zorva
