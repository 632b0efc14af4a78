// Whole runs on a board that keeps a "Last Callers" bulletin: when callers.dat and
// the bulletin change, and when they stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_platform.h"
#include "run/run.h"
#include "run/test_board.h"

namespace zorva {
namespace {

using test_board::config_text;
using test_board::config_with_last_callers;
using test_board::door_of;
using test_board::lines;

// The clock of kJuly14 reads 14:37, the default time of leaving in kept(), so calls made under it
// need not give one. No test runs on 07-16, which leaves a day without a call between kJuly15 and
// kJuly17.
constexpr LocalTime kJuly14 = local_time(1995, 7, 14, 14, 37, 10, 0);
constexpr LocalTime kJuly15 = local_time(1995, 7, 15, 9, 5, 0, 0);
constexpr LocalTime kJuly17 = local_time(1995, 7, 17, 22, 30, 0, 0);

const std::string kCallers = "callers.dat";
const std::string kBulletin = "CALLERS.TXT";

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// The line of callers.dat for a call on `date` by `name` from LAKESIDE at 14:02,
// on node `node` at level 20, that ended at `off`.
std::string kept(const std::string& date, const std::string& name,
                 const std::string& off = "14:37", const std::string& node = "2") {
  // log_line ends in CRLF, so the result is a whole line of callers.dat: 11 bytes of date and
  // space, 73 of columns and 2 of line end, 86 in all. An empty `date` still leaves the space in
  // front, so a bare log line is written as kept("", name).substr(1).
  return date + " " + test_board::log_line({.name = name, .off = off, .node = node});
}

// The record of the Last Callers bulletin for the call of `kept_line`, without
// its colour code.
std::string record_of(const std::string& kept_line) {
  // The 13 bytes cut are the date and space in front and the CRLF behind, which leaves the 73
  // bytes of columns.
  std::string record = kept_line.substr(11, kept_line.size() - 13);
  // The bulletin shows the day where the log shows the time of leaving. That column starts at 17
  // (name) + 20 (city) + 5 (time of call) + 2 spaces = 44, so for a call of 07-15-1995 the "09:05"
  // there becomes "07-15".
  return record.replace(44, 5, kept_line.substr(0, 5));
}

// Holds one board whose files, clock and terminal live through a whole test, so that several calls
// follow one another as days pass. A test moves clock_ and then uses call(); what one run leaves
// in files_ is what the next one finds. Tests that need a fresh board for each case build their
// own MemoryFileSystem and borrow just the clock.
class RunLastCallersTest : public testing::Test {
 protected:
  // There is no date.dat here, so the first run of a test starts a new day unless the test adds
  // that file itself. DOOR.SYS is left to call().
  void SetUp() override {
    files_.add_file("board.cfg", config_with_last_callers("DOOR.SYS"));
    clock_.time = kJuly14;
  }

  // One run for a call by NIGHT OWL on node 2, with the door lines `door` changed.
  ExitStatus call(const std::map<int, std::string>& door = {}) {
    files_.add_file("DOOR.SYS", door_of(door));
    // Clearing both streams lets a test compare the text of its latest run exactly, without what
    // earlier runs said.
    terminal_.out.clear();
    terminal_.error.clear();
    return run({files_, clock_, terminal_}, "board.cfg");
  }

  // A missing file reads as a visible marker, so a failed comparison shows that the file was
  // absent and not empty.
  std::string file(const std::string& path) const {
    return files_.contents(path).value_or("(missing)");
  }

  // The records of the Last Callers bulletin, without their colour codes.
  std::vector<std::string> records() const {
    std::vector<std::string> shown;
    const std::string bulletin = file(kBulletin);
    // The records start right after the rule of 79 bytes and its colour code and line end: 79 + 4
    // + 2 = 85 bytes on. A bulletin without the rule, or no bulletin at all, gives an empty list.
    const std::size_t rule = bulletin.find(std::string(79, '\xC4') + "@X0B\r\n");
    if (rule == std::string::npos) return shown;
    // The loop stops at the first empty line, where `end` equals `start`, or where no CRLF is
    // left. `end` gets its value in the condition, before anything reads it.
    for (std::size_t start = rule + 85, end;
         (end = bulletin.find("\r\n", start)) != std::string::npos && end > start;
         start = end + 2) {
      // A record's line ends in a four-byte colour code such as "@X0F": a line of 77 bytes gives
      // the 73 that record_of() returns.
      shown.push_back(bulletin.substr(start, end - start - 4));
    }
    return shown;
  }

  MemoryFileSystem files_;
  FixedClock clock_;
  CaptureTerminal terminal_;
};

// Four calls over three dates go through one board. callers.dat and the bulletin must hold all
// four, although the daily logs have dropped the oldest two by the end.
TEST_F(RunLastCallersTest, ListedCallsAreKeptAcrossDaysNewestFirst) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            "ZORVA - Who Called Today? bulletin generator\nVersion 2.0\n"
            "Creating necessary data file(s)\nCreating necessary data file(s)\n"
            "Copying today's data to yesterday's data.\n"
            "Creating necessary data file(s)\n"
            "Outputting bulletin for Who Called Yesterday?\n"
            "Creating necessary data file(s)\n"
            "Adding data for NIGHT OWL to LASTCALL.DAT.\n"
            "Creating necessary data file(s)\n");
  // Just the minute moves, so this call is still on 07-14 and leaves at 14:40.
  clock_.time.minute = 40;
  ASSERT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kDone);
  // The first call of the next day rolls the logs over; callers.dat stays whole.
  clock_.time = kJuly15;
  ASSERT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kDone);
  // Two days without a call change nothing.
  clock_.time = kJuly17;
  // This rollover turns the log of 07-15 into yesterday's, although 07-16 lies between, and it
  // replaces the calls of 07-14 there.
  ASSERT_EQ(call({{10, "NIGHT HERON"}, {4, "3"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.error, "");

  const std::vector<std::string> expected = {
      kept("07-17-1995", "NIGHT HERON", "22:30", "3"),
      kept("07-15-1995", "MORNING DOVE", "09:05"),
      kept("07-14-1995", "EARLY BIRD", "14:40", "1"),
      kept("07-14-1995", "NIGHT OWL"),
  };
  std::string callers;
  std::vector<std::string> shown;
  for (const std::string& line : expected) {
    callers += line;
    shown.push_back(record_of(line));
  }
  EXPECT_EQ(file(kCallers), callers);
  EXPECT_EQ(records(), shown);
  // The expected records come from record_of() itself, so one of them is also spelled out by hand
  // to pin the columns independently of the helper.
  EXPECT_EQ(shown[1], "MORNING DOVE" + spaces(5) + "LAKESIDE" + spaces(12) +
                          "14:02  07-15  38400  127   2  Member");
  EXPECT_TRUE(file(kBulletin).starts_with("@CLS@\r\n"));
  EXPECT_NE(
      file(kBulletin).find("@X0ABlue Fern presents - @X0DThe Last 10 Callers\r\n"),
      std::string::npos);
  // The logs hold the last two days of calls: 07-14's are in neither.
  EXPECT_EQ(file("yestcall.dat").find("NIGHT OWL"), std::string::npos);
  EXPECT_EQ(file("lastcall.dat").find("NIGHT OWL"), std::string::npos);
}

TEST_F(RunLastCallersTest, CallersTextIsKeptAsTheLogShowsIt) {
  // The name is 9 bytes, and the "@"s and the escape byte become "?" one for one. The columns
  // therefore keep their widths: 9 + 8 spaces = 17 for the name, 8 + 12 = 20 for the city.
  ASSERT_EQ(call({{10, "@CLS@\x1b[2J"}, {11, "@HANGUP@"}}), ExitStatus::kDone);
  const std::string line = "?CLS??[2J" + spaces(8) + "?HANGUP?" + spaces(12) +
                           "14:02  14:37  38400  127   2  Member";
  EXPECT_EQ(file("lastcall.dat"), line + "\r\n");
  EXPECT_EQ(file(kCallers), "07-14-1995 " + line + "\r\n");
  EXPECT_EQ(records(),
            std::vector<std::string>{record_of("07-14-1995 " + line + "\r\n")});
  // The bulletin opens with an "@CLS@" of its own, so the search includes the escape byte that
  // followed it in the caller's name.
  EXPECT_EQ(file(kBulletin).find("@CLS@\x1b"), std::string::npos);
}

// The first call records 07-14 in date.dat. The second must take its date from there and not from
// the clock, or callers.dat would show an older day above a newer one.
TEST_F(RunLastCallersTest, UnderAClockBehindTheRecordedDayEveryDateIsThatDays) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  // The clock goes back to the evening before the recorded day.
  clock_.time = local_time(1995, 7, 13, 22, 30);
  ASSERT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kDone);
  const std::vector<std::string> expected = {
      kept("07-14-1995", "EARLY BIRD", "22:30", "1"),
      kept("07-14-1995", "NIGHT OWL"),
  };
  EXPECT_EQ(file(kCallers), expected[0] + expected[1]);
  EXPECT_EQ(records(),
            (std::vector<std::string>{record_of(expected[0]), record_of(expected[1])}));
  // The log keeps the clock's time of leaving, and today's bulletin the day's date.
  EXPECT_EQ(file("lastcall.dat"),
            test_board::log_line({.name = "EARLY BIRD", .off = "22:30", .node = "1"}) +
                test_board::log_line({.name = "NIGHT OWL", .off = "14:37"}));
  EXPECT_NE(file("TODAY.TXT").find("for @X0F07-14\r\n"), std::string::npos);
  EXPECT_EQ(file("TODAY.TXT").find("07-13"), std::string::npos);
}

// The cases share one board and run in order. The new day comes last because it moves the recorded
// date to 07-15, and a case at kJuly14 after it would run under a clock that is behind.
TEST_F(RunLastCallersTest, ARunThatListsNobodyLeavesThemAsTheyAre) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string callers = file(kCallers);
  const std::string bulletin = file(kBulletin);
  const struct {
    const char* what;
    LocalTime time;
    std::map<int, std::string> door;
  } cases[] = {
      {"a second run for the same call", kJuly14, {}},
      {"the sysop", kJuly14, {{10, "THE SYSOP"}}},
      {"a local login", kJuly14, {{1, "COM0:"}, {10, "LOCAL USER"}}},
      {"a named caller", kJuly14, {{10, "NEW USER"}, {4, "1"}}},
      // The rollover of the logs leaves both as well.
      {"the sysop on a new day", kJuly15, {{10, "THE SYSOP"}}},
  };
  for (const auto& c : cases) {
    clock_.time = c.time;
    EXPECT_EQ(call(c.door), ExitStatus::kDone) << c.what;
    EXPECT_EQ(file(kCallers), callers) << c.what;
    EXPECT_EQ(file(kBulletin), bulletin) << c.what;
  }
  // This shows that the last case did roll the logs over, so the unchanged files above are not due
  // to a rollover that never happened.
  EXPECT_EQ(files_.contents("yestcall.dat"), kept("", "NIGHT OWL").substr(1));
}

// Without a bulletin, callers.dat must not even be opened, and its ".zorva-new" file stays too,
// unlike on a board that keeps the bulletin, where a run removes it.
TEST_F(RunLastCallersTest, ItemsThatKeepNoBulletinLeaveCallersDatAlone) {
  const struct {
    const char* what;
    std::string config;
  } cases[] = {
      {"24 items", config_text("DOOR.SYS")},
      {"item 25 empty", config_text("DOOR.SYS") + lines({"", "10"})},
      {"item 25 empty and no 26th", config_text("DOOR.SYS") + lines({""})},
      // Item 26 not a number: what follows item 24 are notes.
      {"item 26 not a number", config_with_last_callers("DOOR.SYS", "ten")},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("board.cfg", c.config);
    files.add_file("DOOR.SYS", door_of());
    files.add_file(kCallers, kept("07-13-1995", "OLDER"));
    files.add_file(kCallers + ".zorva-new", "unfinished");
    CaptureTerminal terminal;
    EXPECT_EQ(run({files, clock_, terminal}, "board.cfg"), ExitStatus::kDone) << c.what;
    EXPECT_EQ(files.open_count(kCallers), 0) << c.what;
    EXPECT_EQ(files.contents(kCallers), kept("07-13-1995", "OLDER")) << c.what;
    EXPECT_EQ(files.contents(kCallers + ".zorva-new"), "unfinished") << c.what;
    EXPECT_EQ(files.contents(kBulletin), std::nullopt) << c.what;
  }
}

TEST_F(RunLastCallersTest, Item26SaysHowManyAreKept) {
  std::string twelve;
  // Counting down puts the newest day first, the order callers.dat has. One-digit days get a
  // leading zero to keep the date at ten bytes.
  for (int day = 12; day >= 1; --day)
    twelve +=
        kept("07-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "-1995",
             "CALLER " + std::to_string(day));
  const struct {
    std::string item_26;
    // Counts the new call as well: "3" keeps NIGHT OWL, CALLER 12 and CALLER 11, while "99" keeps
    // all 12 old lines and the new one, 13, under a title that still says 99.
    std::size_t kept;
    std::string title;
    std::string item_27 = "";  // none when empty
  } cases[] = {
      {"3", 3, "The Last 3 Callers"},
      {"1", 1, "The Last Caller"},
      {"99", 13, "The Last 99 Callers"},
      // Out of range or empty: the default.
      {"0", 10, "The Last 10 Callers"},
      {"100", 10, "The Last 10 Callers"},
      // An empty item 26 after a path alone would make them notes.
      {"", 10, "The Last 10 Callers", "0"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("board.cfg", config_with_last_callers("DOOR.SYS", c.item_26) +
                                    (c.item_27.empty() ? "" : lines({c.item_27})));
    files.add_file("DOOR.SYS", door_of());
    files.add_file(kCallers, twelve);
    CaptureTerminal terminal;
    EXPECT_EQ(run({files, clock_, terminal}, "board.cfg"), ExitStatus::kDone)
        << c.item_26;
    const std::string callers = files.contents(kCallers).value_or("");
    EXPECT_TRUE(callers.starts_with(kept("07-14-1995", "NIGHT OWL"))) << c.item_26;
    EXPECT_EQ(std::count(callers.begin(), callers.end(), '\n'), c.kept) << c.item_26;
    // The rest must be an unbroken start of the old file, so lines are dropped from the old end
    // and none is reordered. With "1" nothing follows the new call, and the empty rest passes.
    EXPECT_TRUE(twelve.starts_with(callers.substr(callers.find('\n') + 1)))
        << c.item_26;
    EXPECT_NE(files.contents(kBulletin).value_or("").find("@X0D" + c.title + "\r\n"),
              std::string::npos)
        << c.item_26;
  }
}

// The cases follow the order of the steps: log, then callers.dat, then bulletin. A failure keeps
// the later ones from taking the call, while what was done before it stands.
TEST_F(RunLastCallersTest, AFailedStepIsReportedAndTheRunGoesOn) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const Error full{ErrorCode::kDiskFull, "No space left on device"};
  const std::string old_callers = kept("07-13-1995", "OLDER");
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> fail;
    std::string error;
    bool callers_new;  // callers.dat holds the call
    bool bulletin_new;
    bool in_log = true;  // the call's line reached today's log
  } cases[] = {
      {"an unwritable bulletin",
       [&](MemoryFileSystem& f) { f.fail_create(kBulletin, denied); },
       "zorva: cannot open the Last Callers bulletin: CALLERS.TXT: Permission "
       "denied\n",
       true, false},
      {"a bulletin that fills the disk",
       [&](MemoryFileSystem& f) { f.fail_write(kBulletin, 200, full); },
       "zorva: cannot write the Last Callers bulletin: CALLERS.TXT: No space left "
       "on device\n",
       true, false},
      {"callers.dat on a full disk",
       [&](MemoryFileSystem& f) { f.fail_write(kCallers, 100, full); },
       "zorva: cannot keep the last callers: callers.dat: No space left on device\n",
       false, false},
      {"callers.dat unreadable",
       [&](MemoryFileSystem& f) {
         f.fail_read(kCallers, 10, {ErrorCode::kIoError, "Input/output error"});
       },
       "zorva: cannot read the last callers: callers.dat: Input/output error\n", false,
       false},
      // The call is not in today's log: it is not kept either.
      {"a log that takes no line",
       [&](MemoryFileSystem& f) { f.fail_create("lastcall.dat", denied); },
       "zorva: cannot add the caller to today's log: lastcall.dat: Permission "
       "denied\n",
       false, false, false},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("board.cfg", config_with_last_callers("DOOR.SYS"));
    files.add_file("DOOR.SYS", door_of());
    // With today already recorded no rollover takes place, so the errors compared below come from
    // the failing step alone.
    files.add_file("date.dat", "07-14-1995\r\n");
    files.add_file(kCallers, old_callers);
    files.add_file(kBulletin, "old bulletin\r\n");
    c.fail(files);
    CaptureTerminal terminal;
    EXPECT_EQ(run({files, clock_, terminal}, "board.cfg"), ExitStatus::kStepFailed)
        << c.what;
    // The exact match also means that one failure gives one message: steps skipped because of it
    // add none.
    EXPECT_EQ(terminal.error, c.error) << c.what;
    EXPECT_EQ(
        files.contents(kCallers),
        c.callers_new ? kept("07-14-1995", "NIGHT OWL") + old_callers : old_callers)
        << c.what;
    EXPECT_EQ(files.contents(kBulletin) != "old bulletin\r\n", c.bulletin_new)
        << c.what;
    // The other files are written as ever; the node's last call once the call is
    // in the log.
    EXPECT_EQ(files.contents("last2.dat"),
              c.in_log ? std::optional<std::string>("NIGHT OWL\r\n14:02\r\n127\r\n")
                       : std::nullopt)
        << c.what;
    EXPECT_NE(files.contents("TODAY.TXT"), std::nullopt) << c.what;
    for (const auto& path : files.paths())
      EXPECT_FALSE(path.ends_with(".zorva-new")) << c.what << ": " << path;
  }
}

// A healthy run counts the changes, then a fresh board is stopped after 0, 1, 2 and so on up to
// that count, and the same call is run again.
TEST_F(RunLastCallersTest, ACallInTheLogIsKeptOnceItsKilledRunIsRunAgain) {
  auto fill = [](MemoryFileSystem& files) {
    files.add_file("board.cfg", config_with_last_callers("DOOR.SYS"));
    files.add_file("DOOR.SYS", door_of());
    files.add_file("date.dat", "07-14-1995\r\n");
    files.add_file("lastcall.dat", kept("", "OLDER").substr(1));
  };
  MemoryFileSystem healthy;
  fill(healthy);
  ASSERT_EQ(run({healthy, clock_, terminal_}, "board.cfg"), ExitStatus::kDone);
  const std::string call = kept("07-14-1995", "NIGHT OWL");
  for (int stop = 0; stop <= healthy.changes(); ++stop) {
    MemoryFileSystem files;
    fill(files);
    files.stop_after(stop);
    CaptureTerminal terminal;
    // The status is ignored, since a run stopped midway has no result worth checking.
    run({files, clock_, terminal}, "board.cfg");
    // The board runs zorva for the call again: a repeat if the node's file says so.
    files.restart();
    run({files, clock_, terminal}, "board.cfg");
    const std::string log = files.contents("lastcall.dat").value_or("");
    const std::string callers = files.contents(kCallers).value_or("");
    // Both files must have the call or both lack it. If last2.dat were written before callers.dat,
    // a stop between the two would make the second run a repeat, which leaves callers.dat without
    // a call that the log has.
    EXPECT_EQ(log.find(call.substr(11)) != std::string::npos,
              callers.find(call) != std::string::npos)
        << "killed after " << stop << " changes: log " << log << ", callers.dat "
        << callers;
  }
}

TEST_F(RunLastCallersTest, LeftoversOfAKilledRunAreRemoved) {
  files_.add_file("date.dat", "07-14-1995\r\n");
  files_.add_file(kCallers, kept("07-13-1995", "OLDER"));
  files_.add_file(kCallers + ".zorva-new", "07-14-19");
  files_.add_file(kBulletin + ".zorva-new", "half a bulletin");
  // Even a run that lists nobody.
  EXPECT_EQ(call({{10, "THE SYSOP"}}), ExitStatus::kDone);
  // The full list, in byte order with capitals first, shows that both leftovers are gone and also
  // that the run created no bulletin or log.
  EXPECT_EQ(files_.paths(),
            (std::vector<std::string>{"DOOR.SYS", "board.cfg", kCallers, "date.dat"}));
}

}  // namespace
}  // namespace zorva
