#include "run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_platform.h"
#include "run/test_board.h"

namespace zorva {
namespace {

using test_board::adding;
using test_board::config_text;
using test_board::config_with_last_callers;
using test_board::door_of;
using test_board::duplicate;
using test_board::kBanner;
using test_board::kCopying;
using test_board::kCreating;
using test_board::kFirstRun;
using test_board::kOutputting;
using test_board::kUsage;
using test_board::lines;
using test_board::log_line;

// The log line of a call by `name` from LAKESIDE at 14:02, on `node`, that ended
// at `off`.
std::string call_line(const std::string& name, const std::string& off = "14:37",
                      const std::string& node = "2") {
  // Fields not named here keep the defaults of log_line's argument, so call_line("NIGHT OWL") is
  // the same text as kOwlLine.
  return log_line({.name = name, .off = off, .node = node});
}

std::string door_text(int count = 52, const std::string& security_level = "20") {
  std::vector<std::string> door(count, "");
  if (count >= 15) door[14] = security_level;
  return lines(door);
}

// The hour and minute of these two times are the `off` times in kOwlLine (14:37) and kDoveLine
// (09:05). Moving one without the other breaks the comparisons with the log.
constexpr LocalTime kJuly14 = local_time(1995, 7, 14, 14, 37, 10, 0);
constexpr LocalTime kJuly15 = local_time(1995, 7, 15, 9, 5, 0, 0);

// The log lines of NIGHT OWL's call, ended on 07-14 at 14:37, and of MORNING
// DOVE's, ended on 07-15 at 09:05.
const std::string kOwlLine = log_line({.off = "14:37"});
const std::string kDoveLine = log_line({.name = "MORNING DOVE", .off = "09:05"});

// One board for each test. GoogleTest builds a new fixture object for every test, so nothing
// carries over between tests, while within a test the files stay from run to run as they would on
// a disk.
class RunTest : public testing::Test {
 protected:
  // The board starts without date.dat, logs or bulletins, so the first run of a test that adds
  // none of them also starts the day. Tests that want a day already begun add date.dat themselves
  // or make a first call().
  void SetUp() override {
    files_.add_file("board.cfg", config_text("DOOR.SYS"));
    files_.add_file("DOOR.SYS", door_of());
    clock_.time = kJuly14;
  }

  // Leaves DOOR.SYS and the captured output as they are. A test that runs this more than once has
  // to clear terminal_ itself, or the output of the runs adds up.
  ExitStatus run_with(const std::string& config_path) {
    return run({files_, clock_, terminal_}, config_path);
  }

  // One run for the call that DOOR.SYS describes; the console and standard error
  // of earlier runs are forgotten.
  ExitStatus call(const std::map<int, std::string>& door = {}) {
    // The map gives door lines by number, as {10, "EARLY BIRD"} for the name and {4, "1"} for the
    // node; lines not given keep door_of's defaults. DOOR.SYS is replaced before each run, so a
    // snapshot taken after one call equals one taken after a second only if both used the same
    // door.
    files_.add_file("DOOR.SYS", door_of(door));
    terminal_.out.clear();
    terminal_.error.clear();
    return run_with("board.cfg");
  }

  // Every path with its bytes. Comparing two snapshots finds files created or removed as well as
  // files changed, which a check of single files would miss.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> all;
    // The dereference relies on paths() naming files that have contents.
    for (const auto& path : files_.paths()) all[path] = *files_.contents(path);
    return all;
  }

  // "(missing)" makes a comparison with an absent file fail with a readable message in place of
  // dereferencing an empty optional. Tests that expect a file to be absent ask files_.contents()
  // for std::nullopt.
  std::string file(const std::string& path) const {
    return files_.contents(path).value_or("(missing)");
  }

  // Holds the failures set with the fail_ functions too; the tests call restart() where a later
  // run has to succeed again, and the files outlast that.
  MemoryFileSystem files_;
  FixedClock clock_;
  CaptureTerminal terminal_;
};

// The message gives the path as the configuration spells it, with backslashes, and the directory
// searched as it was resolved: C:\BBS became C:/BBS below the data directory. The second part
// tells a sysop why a DOS path was not found.
TEST_F(RunTest, MissingDoorFileIsNamedAsConfigured) {
  files_.add_file("board.cfg", config_text("C:\\BBS\\DOOR.SYS"));
  // Taken after board.cfg is replaced, so that the comparison at the end covers the run alone.
  const auto before = snapshot();

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kUsage);
  EXPECT_EQ(terminal_.out, kUsage);
  EXPECT_EQ(
      terminal_.error,
      "zorva: cannot open door information file: C:\\BBS\\DOOR.SYS: No such file or "
      "directory (looked for in /home/bbs/zorva/C:/BBS)\n");
  EXPECT_EQ(snapshot(), before);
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
       "zorva: cannot open configuration file: board.cfg: No such file or directory "
       "(looked for in /home/bbs/zorva)\n"},
      {"an item missing", "board.cfg", lines({"DOOR.SYS", "TODAY.TXT"}), door_text(),
       "zorva: configuration file: board.cfg: item 3 missing\n"},
      {"door information file missing", "board.cfg", config_text("DOOR.SYS"), "",
       "zorva: cannot open door information file: DOOR.SYS: No such file or "
       "directory (looked for in /home/bbs/zorva)\n"},
      {"door information file short", "board.cfg", config_text("DOOR.SYS"),
       door_text(30),
       "zorva: door information file: DOOR.SYS: holds only 30 lines: 31 are the "
       "least, 52 the whole DOOR.SYS\n"},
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

TEST_F(RunTest, TheFirstRunInAnEmptyDirectoryListsTheCaller) {
  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kFirstRun);
  EXPECT_EQ(terminal_.error, "");
  // The list is in byte order, capitals before small letters. It is complete: no yestcall.dat,
  // since there was no log to turn, and no ".zorva-new" file or lock file left over.
  EXPECT_EQ(files_.paths(), (std::vector<std::string>{
                                "DOOR.SYS", "TODAY.TXT", "YESTERDY.TXT", "board.cfg",
                                "date.dat", "last2.dat", "lastcall.dat"}));
  EXPECT_EQ(file("lastcall.dat"), kOwlLine);
  EXPECT_EQ(file("date.dat"), "07-14-1995\r\n");
  // A node's file holds the name, the time of call and the number of calls, one to a line. The 2
  // in its name is the node of the default door.
  EXPECT_EQ(file("last2.dat"), "NIGHT OWL\r\n14:02\r\n127\r\n");
  const std::string today = file("TODAY.TXT");
  EXPECT_NE(today.find("Who Called Today? for @X0F07-14\r\n"), std::string::npos);
  // A record is 73 bytes without its line end. The colour code before a record's line end sets the
  // colour of the next one: the list starts in @X0B, the first record ends with @X0F, a second
  // would end with @X0B again. With one caller the list therefore closes with @X0F.
  EXPECT_NE(today.find("@X0B\r\n" + kOwlLine.substr(0, 73) + "@X0F\r\n\r\n"),
            std::string::npos);
  EXPECT_TRUE(today.ends_with("@X0B\r\n@PAUSE@\r\n"));
  // Yesterday's bulletin of the first day has no date and no calls.
  const std::string yesterday = file("YESTERDY.TXT");
  EXPECT_NE(yesterday.find("Who Called Yesterday? for @X0F\r\n"), std::string::npos);
  EXPECT_NE(yesterday.find("@X0B\r\n\r\n@X04"), std::string::npos);
}

// Counts the opens of lastcall.dat during the second call alone, by taking the count before and
// after it. The first call is needed so that there is a log to read back.
TEST_F(RunTest, AListedCallReadsTheLogOnceForTheLogAndTheBulletin) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  // Three minutes later than the first call, so the two records differ in their off times, 14:37
  // and 14:40.
  clock_.time.minute = 40;
  const int opens = files_.open_count("lastcall.dat");
  ASSERT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kDone);
  // A look at its first bytes for its line ends, then the one read-back whose
  // lines go to both the rewritten log and the bulletin.
  EXPECT_EQ(files_.open_count("lastcall.dat") - opens, 2);
  const std::string early =
      log_line({.name = "EARLY BIRD", .off = "14:40", .node = "1"});
  const std::string owl = kOwlLine;
  // The two bytes dropped from each log line are its "\r\n"; the bulletin puts a colour code
  // between the record and its line end.
  EXPECT_NE(file("TODAY.TXT")
                .find(early.substr(0, early.size() - 2) + "@X0F\r\n" +
                      owl.substr(0, owl.size() - 2) + "@X0B\r\n\r\n"),
            std::string::npos);
}

// The door file is written again with the same bytes, so the snapshots can be equal. The minute
// moves from 37 to 38 to make a record written by the second run differ from the first one.
TEST_F(RunTest, ARepeatRunForTheSameCallChangesNothing) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const auto before = snapshot();
  clock_.time.minute = 38;

  EXPECT_EQ(call(), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + duplicate("NIGHT OWL"));
  EXPECT_EQ(snapshot(), before);
}

// A board that writes the time of call on a 12-hour clock without am or pm: the
// number of calls, which it raises on every call, tells the evening's call from a
// repeat run for the morning's.
TEST_F(RunTest, ARepeatIsTheSameCallNotTheSameClockFace) {
  clock_.time = local_time(1995, 7, 14, 9, 50);
  ASSERT_EQ(call({{44, "09:45"}}), ExitStatus::kDone);
  EXPECT_EQ(file("last2.dat"), "NIGHT OWL\r\n09:45\r\n127\r\n");
  clock_.time.minute = 51;
  EXPECT_EQ(call({{44, "09:45"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            kBanner + "Not outputting bulleting for NIGHT OWL:  Duplicate.\n");

  clock_.time.hour = 21;
  EXPECT_EQ(call({{44, "09:45"}, {16, "128"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + "Adding data for NIGHT OWL to LASTCALL.DAT.\n");
  EXPECT_EQ(file("last2.dat"), "NIGHT OWL\r\n09:45\r\n128\r\n");
  const std::string log = file("lastcall.dat");
  // One "\n" for each record: the morning's call and the evening's, without the repeat.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;

  // A node's file of two lines, kept from before, compares name and time alone.
  files_.add_file("last2.dat", "NIGHT OWL\r\n09:45\r\n");
  EXPECT_EQ(call({{44, "09:45"}, {16, "129"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            kBanner + "Not outputting bulleting for NIGHT OWL:  Duplicate.\n");
}

// The second call is made on node 1, so it is checked against last1.dat and leaves last2.dat with
// NIGHT OWL's call. The new record goes in front of the older one in the log, and the bulletin
// keeps that order.
TEST_F(RunTest, CallsOfOneDayAreListedNewestFirst) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  clock_.time.minute = 40;
  EXPECT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kDone);
  // Node 1 has had no call yet.
  EXPECT_EQ(terminal_.out, kBanner + kCreating + adding("EARLY BIRD"));
  EXPECT_EQ(file("lastcall.dat"),
            log_line({.name = "EARLY BIRD", .off = "14:40", .node = "1"}) + kOwlLine);
  EXPECT_EQ(file("last1.dat"), "EARLY BIRD\r\n14:02\r\n127\r\n");
  EXPECT_EQ(file("last2.dat"), "NIGHT OWL\r\n14:02\r\n127\r\n");
  const std::string today = file("TODAY.TXT");
  const std::string early =
      log_line({.name = "EARLY BIRD", .off = "14:40", .node = "1"});
  EXPECT_NE(today.find(early.substr(0, early.size() - 2) + "@X0F\r\n" +
                       kOwlLine.substr(0, kOwlLine.size() - 2) + "@X0B\r\n\r\n"),
            std::string::npos);
}

// What two days of a board show when its first call is by `name` from `city`.
struct TwoDays {
  std::string console;       // of the first call
  std::string repeat;        // of the same call run again
  std::string node_file;     // last2.dat after the first call
  std::string today;         // today's bulletin after the first call
  std::string yesterday;     // yesterday's bulletin after the next day's call
  std::string callers;       // callers.dat after the next day's call
  std::string last_callers;  // the "Last Callers" bulletin then
};

TwoDays two_days(const std::string& name, const std::string& city) {
  MemoryFileSystem files;
  FixedClock clock(kJuly14);
  files.add_file("board.cfg", config_with_last_callers("DOOR.SYS"));
  auto call = [&](const std::string& door) {
    files.add_file("DOOR.SYS", door);
    CaptureTerminal terminal;
    EXPECT_EQ(run({files, clock, terminal}, "board.cfg"), ExitStatus::kDone);
    return terminal.out;
  };
  TwoDays days;
  days.console = call(door_of({{10, name}, {11, city}}));
  days.node_file = files.contents("last2.dat").value_or("(missing)");
  days.today = files.contents("TODAY.TXT").value_or("(missing)");
  days.repeat = call(door_of({{10, name}, {11, city}}));
  clock.time = kJuly15;
  call(door_of({{10, "MORNING DOVE"}, {4, "1"}}));
  days.yesterday = files.contents("YESTERDY.TXT").value_or("(missing)");
  days.callers = files.contents("callers.dat").value_or("(missing)");
  days.last_callers = files.contents("CALLERS.TXT").value_or("(missing)");
  return days;
}

// A caller's name and city reach both bulletins and the last callers as text:
// each "@", "|", "%" and control byte as "?", so that the two days show just what
// they show for a caller who typed the "?"s, on a board of @-codes, pipe codes,
// heart codes or %-codes alike. The screening, the node's file and the console
// take the door's lines as they are (the console with its control bytes as "?").
TEST_F(RunTest, CallerTextReachesBothBulletinsAsText) {
  const struct {
    std::string name, city;              // door lines 10 and 11
    std::string shown_name, shown_city;  // in both bulletins
    std::string console_name;            // the whole name line on the console
  } cases[] = {
      {"@CLS@x", "LAKESIDE", "?CLS?x", "LAKESIDE", "@CLS@x"},
      {"NIGHT OWL", "@HANGUP@", "NIGHT OWL", "?HANGUP?", "NIGHT OWL"},
      {"NIGHT OWL", "@TYPE:main.ini@", "NIGHT OWL", "?TYPE:main.ini?", "NIGHT OWL"},
      {"OWL @X4F", "LAKESIDE", "OWL ?X4F", "LAKESIDE", "OWL @X4F"},
      // The name's 17th byte and the city's first meet as "@@X4F".
      {"SEVENTEEN BYTES @ CUT", "@X4F", "SEVENTEEN BYTES ?", "?X4F",
       "SEVENTEEN BYTES @ CUT"},
      {"\x1b]52;c;cm0gLXJm\x07", "LAKE\x7fSIDE\x01\x08\t", "?]52;c;cm0gLXJm?",
       "LAKE?SIDE???", "?]52;c;cm0gLXJm?"},
      {"NIGHT OWL", "|00|16Hide, NV", "NIGHT OWL", "?00?16Hide, NV", "NIGHT OWL"},
      {"|14OWL|10 |#3X", "LAKESIDE", "?14OWL?10 ?#3X", "LAKESIDE", "|14OWL|10 |#3X"},
      {"\x03"
       "4OWL",
       "LAKE\x03"
       "1SIDE",
       "?4OWL", "LAKE?1SIDE", "?4OWL"},
      {"%UN", "%IP %UE", "?UN", "?IP ?UE", "%UN"},
      // The name's 17th byte and the city's first meet as "|07" and "%UN".
      {"SIXTEEN BYTES OK|", "07LAKESIDE", "SIXTEEN BYTES OK?", "07LAKESIDE",
       "SIXTEEN BYTES OK|"},
      {"SIXTEEN BYTES OK%UN", "UN", "SIXTEEN BYTES OK?", "UN", "SIXTEEN BYTES OK%UN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name + " / " + c.city));
    const TwoDays hostile = two_days(c.name, c.city);
    const TwoDays plain = two_days(c.shown_name, c.shown_city);
    EXPECT_EQ(hostile.today, plain.today);
    EXPECT_EQ(hostile.yesterday, plain.yesterday);
    EXPECT_EQ(hostile.callers, plain.callers);
    EXPECT_EQ(hostile.last_callers, plain.last_callers);
    const std::string shown =
        c.shown_name + std::string(17 - c.shown_name.size(), ' ') + c.shown_city;
    EXPECT_NE(hostile.today.find("@X0B\r\n" + shown), std::string::npos)
        << hostile.today;
    EXPECT_NE(hostile.yesterday.find("@X0B\r\n" + shown), std::string::npos)
        << hostile.yesterday;
    EXPECT_NE(hostile.callers.find("07-14-1995 " + shown), std::string::npos)
        << hostile.callers;
    EXPECT_NE(hostile.last_callers.find(shown), std::string::npos)
        << hostile.last_callers;

    EXPECT_EQ(hostile.node_file, c.name + "\r\n14:02\r\n127\r\n");
    EXPECT_EQ(hostile.console, kBanner + kCreating + kCreating + kCopying + kCreating +
                                   kOutputting + kCreating + "Adding data for " +
                                   c.console_name.substr(0, 17) +
                                   " to LASTCALL.DAT.\n" + kCreating);
    EXPECT_EQ(hostile.repeat, kBanner + "Not outputting bulleting for " +
                                  c.console_name + ":  Duplicate.\n");
  }
}

// The first 31 lines of door_of(`changed`), with LF line ends, as a board that
// writes the shorter DOOR.SYS writes them.
std::string thirty_one_lines(const std::map<int, std::string>& changed = {}) {
  std::string door = door_of(changed);
  std::size_t end = 0;
  for (int line = 0; line < 31; ++line) end = door.find("\r\n", end) + 2;
  door.resize(end);
  std::erase(door, '\r');
  return door;
}

// A DOOR.SYS of 31 lines has no sysop's name, alias or time of call: the caller is
// listed with the time of call blank, the sysop check (item 7 is on) leaves no
// one out, and a repeat is told by the name and the number of calls.
TEST_F(RunTest, AThirtyOneLineDoorFileListsItsCallerWithoutATimeOfCall) {
  const std::string owl = log_line({.on = "", .off = "14:37"});
  files_.add_file("DOOR.SYS", thirty_one_lines());
  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kFirstRun);
  EXPECT_EQ(terminal_.error, "");
  EXPECT_EQ(file("lastcall.dat"), owl);
  EXPECT_EQ(file("last2.dat"), "NIGHT OWL\r\n\r\n127\r\n");
  EXPECT_NE(file("TODAY.TXT").find("@X0B\r\n" + owl.substr(0, owl.size() - 2) + "@X0F"),
            std::string::npos);

  // The same call run again, then the caller's next call at the same (missing)
  // time of call.
  files_.add_file("DOOR.SYS", thirty_one_lines());
  terminal_.out.clear();
  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + duplicate("NIGHT OWL"));
  files_.add_file("DOOR.SYS", thirty_one_lines({{16, "128"}}));
  terminal_.out.clear();
  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + adding("NIGHT OWL"));

  // No sysop's name: the caller whose name is the sysop's is listed.
  files_.add_file("DOOR.SYS", thirty_one_lines({{10, "THE SYSOP"}}));
  terminal_.out.clear();
  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + adding("THE SYSOP"));
  EXPECT_TRUE(file("lastcall.dat").starts_with("THE SYSOP "));
}

// Two calls on the 14th, then one on the 15th. The old log has to become yestcall.dat byte for
// byte, and the new log may hold the new call alone.
TEST_F(RunTest, TheFirstCallOfANewDayRollsTheDayOver) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  ASSERT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  clock_.time = kJuly15;

  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + kCopying + kOutputting + adding("MORNING DOVE"));
  EXPECT_EQ(file("yestcall.dat"), first_day);
  EXPECT_EQ(file("lastcall.dat"), kDoveLine);
  EXPECT_EQ(file("date.dat"), "07-15-1995\r\n");
  const std::string yesterday = file("YESTERDY.TXT");
  EXPECT_NE(yesterday.find("Who Called Yesterday? for @X0F07-14\r\n"),
            std::string::npos);
  // The first 73 bytes of the old log are its newest record, EARLY BIRD's, which heads yesterday's
  // bulletin too.
  EXPECT_NE(yesterday.find(first_day.substr(0, 73) + "@X0F\r\n"), std::string::npos);
  EXPECT_NE(file("TODAY.TXT").find("for @X0F07-15\r\n"), std::string::npos);
}

TEST_F(RunTest, ACallWhoseRewriteFailedStaysAtTheLogsEndIntoYesterday) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  // The disk fills for a moment: the append's line fits, the rewrite does not.
  clock_.time = local_time(1995, 7, 14, 14, 50, 0, 0);
  files_.fail_write("lastcall.dat", 100,
                    {ErrorCode::kDiskFull, "No space left on device"});
  EXPECT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kStepFailed);
  files_.restart();
  clock_.time = local_time(1995, 7, 14, 15, 10, 0, 0);
  ASSERT_EQ(call({{10, "LATE FOX"}, {4, "3"}}), ExitStatus::kDone);

  // Newest first, but for the call whose rewrite failed: at the end, after older
  // calls, in the log, today's bulletin and, after the rollover, yesterday's.
  auto in_order = [](const std::string& text) {
    const std::size_t fox = text.find("LATE FOX");
    const std::size_t owl = text.find("NIGHT OWL");
    const std::size_t bird = text.find("EARLY BIRD");
    return fox != std::string::npos && fox < owl && owl != std::string::npos &&
           owl < bird && bird != std::string::npos;
  };
  EXPECT_TRUE(in_order(file("lastcall.dat"))) << file("lastcall.dat");
  EXPECT_TRUE(in_order(file("TODAY.TXT"))) << file("TODAY.TXT");
  clock_.time = kJuly15;
  ASSERT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kDone);
  EXPECT_TRUE(in_order(file("yestcall.dat"))) << file("yestcall.dat");
  EXPECT_TRUE(in_order(file("YESTERDY.TXT"))) << file("YESTERDY.TXT");
}

// The rollover belongs to the first run of a day, whoever calls. If a screened-out caller did not
// record the date, each later run would roll over again and the second one would put an empty day
// over yesterday's log.
TEST_F(RunTest, AScreenedOutFirstCallOfANewDayRollsTheDayOverOnce) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  clock_.time = kJuly15;

  // The sysop records the new day with the rollover; a local login after it finds
  // the day recorded.
  EXPECT_EQ(call({{10, "THE SYSOP"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + kCopying + kOutputting +
                               "Not outputting bulletin for THE SYSOP: Sysop.\n");
  EXPECT_EQ(file("date.dat"), "07-15-1995\r\n");
  const std::string yesterday = file("YESTERDY.TXT");
  const std::string today_bulletin = file("TODAY.TXT");
  EXPECT_EQ(call({{1, "COM0:"}, {10, "LOCAL USER"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            kBanner + "Not outputting bulletin for LOCAL USER:  Local Login.\n");

  // The old log was renamed and nobody has been listed since, so there is no log for today at all,
  // not an empty one.
  EXPECT_EQ(files_.contents("lastcall.dat"), std::nullopt);
  EXPECT_EQ(file("yestcall.dat"), first_day);
  EXPECT_EQ(file("YESTERDY.TXT"), yesterday);
  EXPECT_EQ(file("TODAY.TXT"), today_bulletin);
  // Screened-out callers leave the node's file alone, so NIGHT OWL's call on node 2 is still the
  // one a repeat is compared with.
  EXPECT_EQ(file("last2.dat"), "NIGHT OWL\r\n14:02\r\n127\r\n");

  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + adding("MORNING DOVE"));
  EXPECT_EQ(file("yestcall.dat"), first_day);
  EXPECT_EQ(file("lastcall.dat"), kDoveLine);
}

// "Who Called Today?" never shows yesterday's callers under a new day: a first
// run of the day that lists nobody rewrites it without records, and reads no log
// for it.
TEST_F(RunTest, ANewDayThatListsNoCallerEmptiesTodaysBulletin) {
  // Four ways for the first run of a day to list nobody. The last one passes no door lines, which
  // gives NIGHT OWL's call of the day before again: a change of date does not turn a repeat into a
  // new call.
  const struct {
    const char* what;
    std::map<int, std::string> door;
    std::string line;  // the screening's
  } cases[] = {
      {"the sysop",
       {{10, "THE SYSOP"}},
       "Not outputting bulletin for THE SYSOP: Sysop.\n"},
      {"a local login",
       {{1, "COM0:"}, {10, "LOCAL USER"}},
       "Not outputting bulletin for LOCAL USER:  Local Login.\n"},
      {"an excluded caller",
       {{10, "NEW USER"}},
       "Not outputting bulletin for NEW USER:  Caller Excluded.\n"},
      {"a repeat run of the day before's last call",
       {},
       "Not outputting bulleting for NIGHT OWL:  Duplicate.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the fixture, so files and clock are both set back before each one. The new
    // file system has no board.cfg, and call() supplies DOOR.SYS only.
    files_ = MemoryFileSystem();
    files_.add_file("board.cfg", config_text("DOOR.SYS"));
    clock_.time = kJuly14;
    ASSERT_EQ(call(), ExitStatus::kDone);
    const std::string day_before_bulletin = file("TODAY.TXT");
    clock_.time = kJuly15;

    EXPECT_EQ(call(c.door), ExitStatus::kDone);
    EXPECT_EQ(terminal_.out, kBanner + kCopying + kOutputting + c.line);
    // The day before's bulletin, with the new date and without its one record.
    std::string expected = day_before_bulletin;
    // "for @X0F07-14" is 13 bytes: 4 for "for ", 4 for the colour code and 5 for the date.
    expected.replace(expected.find("for @X0F07-14"), 13, "for @X0F07-15");
    // Removes 73 bytes of record and the 6 bytes of "@X0F\r\n" after it. What stays is the frame
    // of a bulletin without callers.
    expected.erase(expected.find(call_line("NIGHT OWL").substr(0, 73)), 73 + 6);
    EXPECT_EQ(file("TODAY.TXT"), expected);
  }
}

// A rollover that keeps today's log (it cannot become yesterday's) keeps its
// bulletin too.
TEST_F(RunTest, ATodaysLogThatCannotTurnKeepsItsBulletin) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string today_bulletin = file("TODAY.TXT");
  // The date can still be written; what fails is making yestcall.dat. The run goes on and reports
  // a failed step, and the bulletin has to go on showing the callers who are still in
  // lastcall.dat.
  files_.fail_create("yestcall.dat", {ErrorCode::kAccessDenied, "Permission denied"});
  clock_.time = kJuly15;

  EXPECT_EQ(call({{10, "THE SYSOP"}}), ExitStatus::kStepFailed);
  EXPECT_EQ(file("TODAY.TXT"), today_bulletin);
}

// The date has to be recorded before the log is turned. Were the log turned first and the date
// then refused, the next run would see the old date, roll over again and replace yesterday's calls
// with the few made since.
TEST_F(RunTest, ANewDayThatCannotBeRecordedKeepsYesterdaysLog) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  const std::string day_before = log_line({.name = "THE DAY BEFORE", .off = "14:37"});
  // A log already in yestcall.dat, so that a rollover which should not happen would be seen to
  // destroy it.
  files_.add_file("yestcall.dat", day_before);
  const auto yesterday_bulletin = files_.contents("YESTERDY.TXT");
  files_.fail_create("date.dat", {ErrorCode::kAccessDenied, "Permission denied"});
  clock_.time = kJuly15;

  // Neither a rollover nor the date after the screening: the calls stay in
  // today's log until a run can record the day.
  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kStepFailed);
  EXPECT_EQ(terminal_.out, kBanner + adding("MORNING DOVE"));
  EXPECT_EQ(terminal_.error,
            "zorva: cannot record the date of the call: date.dat: Permission denied\n");
  EXPECT_EQ(file("yestcall.dat"), day_before);
  EXPECT_EQ(files_.contents("YESTERDY.TXT"), yesterday_bulletin);
  EXPECT_EQ(file("date.dat"), "07-14-1995\r\n");
  // The call of the 15th joins the calls of the 14th in one log. Nothing is lost, though the log
  // then spans two days.
  EXPECT_EQ(file("lastcall.dat"), kDoveLine + first_day);

  files_.restart();
  // The first run that can write date.dat makes up for the rollover: both earlier calls move to
  // yesterday's log, and LATE LARK starts today's.
  EXPECT_EQ(call({{10, "LATE LARK"}, {4, "3"}}), ExitStatus::kDone);
  EXPECT_EQ(file("yestcall.dat"), kDoveLine + first_day);
  EXPECT_EQ(file("lastcall.dat"),
            log_line({.name = "LATE LARK", .off = "09:05", .node = "3"}));
  EXPECT_EQ(file("date.dat"), "07-15-1995\r\n");
}

// A date that cannot be read is not the same as no date. Taking it for a new day could turn the
// log twice, so the run leaves date.dat and yestcall.dat as they are, adds the call to today's log
// and reports a failed step.
TEST_F(RunTest, ADateThatCannotBeReadStartsNoNewDay) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  files_.add_file("yestcall.dat", log_line({.name = "THE DAY BEFORE", .off = "14:37"}));
  files_.fail_read("date.dat", 3, {ErrorCode::kIoError, "Input/output error"});
  clock_.time = kJuly15;

  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kStepFailed);
  EXPECT_EQ(terminal_.error,
            "zorva: cannot read the date of the last call: date.dat: Input/output "
            "error\n");
  EXPECT_EQ(file("yestcall.dat"), log_line({.name = "THE DAY BEFORE", .off = "14:37"}));
  EXPECT_EQ(file("date.dat"), "07-14-1995\r\n");
  EXPECT_EQ(file("lastcall.dat"), kDoveLine + first_day);
}

TEST_F(RunTest, ARunWithoutTheLockWritesNothing) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  files_.add_file("TODAY.TXT.zorva-new", "a run at work");
  files_.add_file("DOOR.SYS", door_of({{10, "MORNING DOVE"}}));
  const auto before = snapshot();
  clock_.time = kJuly15;
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> lock_fails;
    std::string reason;
  } cases[] = {
      {"held", [](MemoryFileSystem& files) { files.hold_lock(); },
       "held by another run for 30 seconds"},
      {"refused",
       [](MemoryFileSystem& files) {
         files.fail_lock(lock_refused("No locks available").within("zorva.lck"));
       },
       "zorva.lck: the file system refused the lock: No locks available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files_.restart();
    c.lock_fails(files_);
    terminal_.out.clear();
    terminal_.error.clear();

    EXPECT_EQ(run_with("board.cfg"), ExitStatus::kStepFailed);
    EXPECT_EQ(terminal_.out, kBanner);
    EXPECT_EQ(terminal_.error,
              "zorva: cannot lock the data directory: /home/bbs/zorva: " + c.reason +
                  "; the call was not listed\n");
    EXPECT_EQ(snapshot(), before);
  }
}

// The lines of standard error `error`, without their "\n".
std::vector<std::string> lines_of(const std::string& error) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < error.size();) {
    // find gives npos when the last line has no "\n", and min turns that into the end of the text.
    // "a\nb" gives "a" from 0 to 1, then "b" from 2 to 3, and start becomes 4 and ends the loop.
    // An empty text gives no lines.
    const std::size_t end = std::min(error.find('\n', start), error.size());
    lines.push_back(error.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The names on the lines of `log`, newest first.
std::vector<std::string> names_in(const std::string& log) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find("\r\n", start), log.size());
    // A log line starts with the name in a column of 17 bytes. The inner min keeps a line shorter
    // than that from running into the next one.
    std::string name = log.substr(start, std::min<std::size_t>(end - start, 17));
    // Cuts the spaces that pad the name. For a name of spaces alone find_last_not_of gives npos,
    // npos + 1 is 0, and the name becomes empty.
    names.push_back(name.erase(name.find_last_not_of(' ') + 1));
    start = end + 2;
  }
  return names;
}

// Each sequence lost calls when every change of date turned the day: a clock set
// back across midnight rolled over twice, a computer without a real-time clock
// rolled over to 1970 and back, and two nodes a time zone apart rolled over at
// every call after midnight. Each call is in one log or the other, once, and
// today's bulletin shows the day its log belongs to.
TEST_F(RunTest, AClockThatGoesBackLosesNoCall) {
  struct Call {
    LocalTime at;  // what the run's clock reads
    std::string node;
    std::string name;
    bool behind;  // the clock reads a day before the one recorded
  };
  // In the first case CARL's call at 00:02 on the 22nd turns the day. DORA, EMIL and FAYE then
  // call with the clock back on the 21st and still go into the log of the 22nd, and GUS finds that
  // day recorded already, so the log turns once. The rule is that a day starts only when the clock
  // is later than the day recorded.
  const struct {
    const char* what;
    std::string log;  // today's log before the first call
    std::vector<Call> calls;
    std::vector<std::string> yesterday;  // the names in yesterday's log at the end
    std::vector<std::string> today;      // in today's
  } cases[] = {
      {"a clock 20 minutes fast, set right across midnight",
       call_line("EARLIER"),
       {{local_time(2026, 12, 21, 23, 40), "1", "ANNA", false},
        {local_time(2026, 12, 21, 23, 50), "2", "BERT", false},
        {local_time(2026, 12, 22, 0, 2), "1", "CARL", false},
        {local_time(2026, 12, 21, 23, 48), "2", "DORA", true},
        {local_time(2026, 12, 21, 23, 55), "1", "EMIL", true},
        {local_time(2026, 12, 21, 23, 58), "2", "FAYE", true},
        {local_time(2026, 12, 22, 0, 5), "1", "GUS", false}},
       {"BERT", "ANNA", "EARLIER"},
       {"GUS", "FAYE", "EMIL", "DORA", "CARL"}},
      {"a computer without a real-time clock, started at 1970 and then set right",
       call_line("EARLIER"),
       {{local_time(2026, 12, 21, 20, 0), "1", "ANNA", false},
        {local_time(2026, 12, 21, 21, 0), "2", "BERT", false},
        {local_time(1970, 1, 1, 0, 0, 40), "1", "CARL", true},
        {local_time(1970, 1, 1, 0, 1, 30), "2", "DORA", true},
        {local_time(2026, 12, 21, 21, 10), "1", "EMIL", false},
        {local_time(2026, 12, 21, 21, 30), "2", "FAYE", false},
        {local_time(2026, 12, 22, 0, 10), "1", "GUS", false}},
       {"FAYE", "EMIL", "DORA", "CARL", "BERT", "ANNA", "EARLIER"},
       {"GUS"}},
      // Node 1's clock on universal time, node 2's five hours behind, from 21:00
      // to 03:30 universal time.
      {"two nodes five time zones apart, calling in turn",
       "",
       {{local_time(2026, 12, 21, 21, 0), "1", "ANNA", false},
        {local_time(2026, 12, 21, 16, 55), "2", "BERT", false},
        {local_time(2026, 12, 21, 22, 50), "1", "CARL", false},
        {local_time(2026, 12, 21, 18, 45), "2", "DORA", false},
        {local_time(2026, 12, 22, 0, 40), "1", "EMIL", false},
        {local_time(2026, 12, 21, 20, 35), "2", "FAYE", true},
        {local_time(2026, 12, 22, 2, 30), "1", "GUS", false},
        {local_time(2026, 12, 21, 22, 25), "2", "HUGO", true}},
       {"DORA", "CARL", "BERT", "ANNA"},
       {"HUGO", "GUS", "FAYE", "EMIL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.add_file("board.cfg", config_text("DOOR.SYS"));
    // The day of the first call is already recorded, so a call before midnight does not roll over,
    // and a log given by the case stays today's.
    files.add_file("date.dat", "12-21-2026\r\n");
    if (!c.log.empty()) files.add_file("lastcall.dat", c.log);
    for (const Call& call : c.calls) {
      SCOPED_TRACE(call.name);
      files.add_file("DOOR.SYS", door_of({{4, call.node}, {10, call.name}}));
      // Read before the run, because the run may replace it. The first 10 bytes are the date
      // without its "\r\n".
      const std::string recorded = files.contents("date.dat")->substr(0, 10);
      CaptureTerminal terminal;
      FixedClock clock(call.at);

      // A clock that is behind is reported on standard error but is not a failed step: the call is
      // listed and the status stays kDone.
      EXPECT_EQ(run({files, clock, terminal}, "board.cfg"), ExitStatus::kDone);
      EXPECT_EQ(terminal.error,
                call.behind ? "zorva: the clock reads " + date_text(call.at) +
                                  ", before the day recorded in date.dat, " + recorded +
                                  ": no new day was started (remove date.dat if the "
                                  "clock is right)\n"
                            : "");
      EXPECT_EQ(files.contents("date.dat"),
                (call.behind ? recorded : date_text(call.at)) + "\r\n");
      // The bulletin's heading takes the month and day from the day recorded, not from the clock.
      // FAYE's call in the last case, at 20:35 on the 21st, gives a bulletin for 12-22.
      EXPECT_NE(
          files.contents("TODAY.TXT")
              ->find("for @X0F" + files.contents("date.dat")->substr(0, 5) + "\r\n"),
          std::string::npos);
    }
    EXPECT_EQ(names_in(files.contents("yestcall.dat").value_or("")), c.yesterday);
    EXPECT_EQ(names_in(files.contents("lastcall.dat").value_or("")), c.today);
  }
}

// The clock stands at 12-21-2026. The one well-formed date, 12-31-2026, lies ahead of it, so it
// holds the day back and is reported. The other texts are no dates in the form month-day-year with
// four digits of year, so they cannot hold a day back, and the log turns without a message.
TEST_F(RunTest, ADateThatReadsAsNoDateStillStartsANewDay) {
  const struct {
    std::string date_file;
    bool new_day;
  } cases[] = {
      {"12-31-2026\r\n", false}, {"12-31-26\r\n", true},    {"13-01-2026\r\n", true},
      {"12-32-2026\r\n", true},  {"00-10-2026\r\n", true},  {"12/31/2026\r\n", true},
      {"2026-12-31\r\n", true},  {"12-31-2026x\r\n", true}, {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.date_file));
    MemoryFileSystem files;
    files.add_file("board.cfg", config_text("DOOR.SYS"));
    files.add_file("DOOR.SYS", door_of());
    files.add_file("date.dat", c.date_file);
    files.add_file("lastcall.dat", call_line("EARLIER"));
    CaptureTerminal terminal;
    FixedClock clock(local_time(2026, 12, 21, 14, 37));

    EXPECT_EQ(run({files, clock, terminal}, "board.cfg"), ExitStatus::kDone);
    // kCopying is printed when the day turns, so its presence on the console stands for the
    // rollover.
    EXPECT_EQ(terminal.out.find(kCopying) != std::string::npos, c.new_day);
    EXPECT_EQ(terminal.error.empty(), c.new_day) << terminal.error;
    EXPECT_EQ(files.contents("yestcall.dat").has_value(), c.new_day);
  }
}

// A clock that moves on by a hundredth of a second each time it is read.
class TickingClock : public Clock {
 public:
  explicit TickingClock(LocalTime start) : time_(start) {}
  LocalTime now() override {
    LocalTime now = time_;
    // The carry goes straight to midnight of 15 July, so the start has to lie within the last
    // second of 14 July. Started at 23:59:59.99, the first reading is that time, the second
    // 00:00:00.00 on the 15th and the third a hundredth later.
    if (++time_.hundredths == 100) time_ = local_time(1995, 7, 15);
    return now;
  }

 private:
  LocalTime time_;
};

// Only the first reading of the clock falls on the 14th. A run that read the clock again for each
// file could record one day and head the bulletin with another, so all of them are checked against
// the 14th, and the call's end is written as 24:00 of that day, not 00:00 of the next.
TEST_F(RunTest, ARunThatStraddlesMidnightBelongsToTheDayItBegan) {
  files_.add_file("date.dat", "07-14-1995\r\n");
  files_.add_file("lastcall.dat", log_line({.name = "OLDER", .off = "14:37"}));
  files_.add_file("DOOR.SYS", door_of());
  TickingClock clock(local_time(1995, 7, 14, 23, 59, 59, 99));

  EXPECT_EQ(run({files_, clock, terminal_}, "board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(file("date.dat"), "07-14-1995\r\n");
  EXPECT_EQ(file("lastcall.dat"), log_line({.name = "NIGHT OWL", .off = "24:00"}) +
                                      log_line({.name = "OLDER", .off = "14:37"}));
  EXPECT_NE(file("TODAY.TXT").find("for @X0F07-14\r\n"), std::string::npos);
}

// `zorva --new-day` after midnight: what the first call of the day would do to the
// files, but list a caller; the door information file is not read.
TEST_F(RunTest, ANewDayRunTurnsTheDayWithoutACall) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  ASSERT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  const std::string first_bulletin = file("TODAY.TXT");
  // Far too short for a door file, so a run that read it would fail. The count of opens also
  // catches a run that reads it and ignores what it finds.
  files_.add_file("DOOR.SYS", "a door file that zorva --new-day does not read");
  const int door_opens = files_.open_count("DOOR.SYS");
  clock_.time = local_time(1995, 7, 15, 0, 1);
  // call() clears the terminal, but this run does not go through it.
  terminal_.out.clear();

  EXPECT_EQ(run_new_day({files_, clock_, terminal_}, "board.cfg"), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + kCopying + kOutputting);
  EXPECT_EQ(terminal_.error, "");
  EXPECT_EQ(files_.open_count("DOOR.SYS"), door_opens);
  EXPECT_EQ(files_.contents("lastcall.dat"), std::nullopt);
  EXPECT_EQ(file("yestcall.dat"), first_day);
  EXPECT_EQ(file("date.dat"), "07-15-1995\r\n");
  EXPECT_NE(file("YESTERDY.TXT").find("for @X0F07-14\r\n"), std::string::npos);
  EXPECT_NE(file("YESTERDY.TXT").find(first_day.substr(0, 73)), std::string::npos);
  // Today's bulletin as the day before's, dated today and without its records.
  std::string empty = first_bulletin;
  empty.replace(empty.find("for @X0F07-14"), 13, "for @X0F07-15");
  // The records are newest first, so EARLY BIRD's begins the list and NIGHT OWL's follows
  // directly. Each takes 73 bytes and 6 for a colour code and line end, 158 in all.
  empty.erase(empty.find("EARLY BIRD"), 2 * (73 + 6));
  EXPECT_EQ(file("TODAY.TXT"), empty);
  // The nodes' files outlive the change of day, so a repeat run after midnight is still
  // recognised.
  EXPECT_EQ(file("last1.dat"), "EARLY BIRD\r\n14:02\r\n127\r\n");

  // The morning's first call finds the day turned.
  clock_.time = kJuly15;
  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out, kBanner + "Adding data for MORNING DOVE to LASTCALL.DAT.\n");
  EXPECT_EQ(file("yestcall.dat"), first_day);
  EXPECT_EQ(file("lastcall.dat"), call_line("MORNING DOVE", "09:05"));
}

// Suits a scheduled job that may start twice or on a computer with a wrong clock: the run prints
// its banner, writes nothing and returns kDone in both cases, though it reports a clock that has
// gone back.
TEST_F(RunTest, ANewDayRunOnADayAlreadyRecordedChangesNothing) {
  const LocalTime kEarlier = local_time(1995, 7, 13, 12);
  const struct {
    const char* what;
    LocalTime clock;
    std::string error;
  } cases[] = {
      {"the same day", kJuly14, ""},
      {"a clock gone back", kEarlier,
       "zorva: the clock reads 07-13-1995, before the day recorded in date.dat, "
       "07-14-1995: no new day was started (remove date.dat if the clock is "
       "right)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files_ = MemoryFileSystem();
    files_.add_file("board.cfg", config_text("DOOR.SYS"));
    clock_.time = kJuly14;
    ASSERT_EQ(call(), ExitStatus::kDone);
    const auto before = snapshot();
    clock_.time = c.clock;
    terminal_.out.clear();

    EXPECT_EQ(run_new_day({files_, clock_, terminal_}, "board.cfg"), ExitStatus::kDone);
    EXPECT_EQ(terminal_.out, kBanner);
    EXPECT_EQ(terminal_.error, c.error);
    EXPECT_EQ(snapshot(), before);
  }
}

// The board of each case has no door information file: a new day's run needs none.
TEST_F(RunTest, ANewDayRunFollowsTheRulesOfEveryRun) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const std::string kDate = "07-14-1995\r\n";
  const struct {
    const char* what;
    std::string config;
    std::optional<std::string> date;  // no "date.dat" when nothing
    std::function<void(MemoryFileSystem&)> fail;
    ExitStatus status;
    std::string out;
    std::string error;
    bool changes;  // whether the run changes any file
  } cases[] = {
      {"the day before recorded", config_text("DOOR.SYS"), kDate,
       [](MemoryFileSystem&) {}, ExitStatus::kDone, kBanner + kCopying + kOutputting,
       "", true},
      {"no day recorded yet", config_text("DOOR.SYS"), std::nullopt,
       [](MemoryFileSystem&) {}, ExitStatus::kDone,
       kBanner + kCreating + kCopying + kOutputting, "", true},
      {"a configuration that cannot be read", "", kDate, [](MemoryFileSystem&) {},
       ExitStatus::kUsage, kUsage,
       "zorva: configuration file: board.cfg: item 1 missing\n", false},
      {"the lock held by another run", config_text("DOOR.SYS"), kDate,
       [](MemoryFileSystem& f) {
         f.fail_lock({ErrorCode::kLockTimeout, "held by another run for 30 seconds"});
       },
       ExitStatus::kStepFailed, kBanner,
       "zorva: cannot lock the data directory: /home/bbs/zorva: held by another run "
       "for 30 "
       "seconds; no new day was started\n",
       false},
      {"a date that cannot be recorded", config_text("DOOR.SYS"), kDate,
       [&](MemoryFileSystem& f) { f.fail_create("date.dat", denied); },
       ExitStatus::kStepFailed, kBanner,
       "zorva: cannot record the date of the call: date.dat: Permission denied\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.add_file("board.cfg", c.config);
    if (c.date) files.add_file("date.dat", *c.date);
    files.add_file("lastcall.dat", call_line("NIGHT OWL"));
    c.fail(files);
    std::map<std::string, std::string> before;
    for (const auto& path : files.paths()) before[path] = *files.contents(path);
    CaptureTerminal terminal;
    FixedClock clock(kJuly15);

    EXPECT_EQ(run_new_day({files, clock, terminal}, "board.cfg"), c.status);
    EXPECT_EQ(terminal.out, c.out);
    EXPECT_EQ(terminal.error, c.error);
    std::map<std::string, std::string> after;
    for (const auto& path : files.paths()) after[path] = *files.contents(path);
    EXPECT_EQ(after != before, c.changes);
    EXPECT_EQ(files.open_count("DOOR.SYS"), 0);
  }
}

TEST_F(RunTest, ABulletinPathThatNamesNoFileFailsOnlyARunThatWritesIt) {
  std::string config = config_text("DOOR.SYS");
  // Takes the 9 bytes of the name out and leaves its line in place, so the items after it keep
  // their numbers.
  config.replace(config.find("TODAY.TXT"), 9, "");
  files_.add_file("board.cfg", config);
  files_.add_file("date.dat", "07-14-1995\r\n");

  // The day is already recorded and the sysop is not listed, so this run has no reason to write
  // today's bulletin, and the empty path goes unnoticed. The next call is listed, needs the
  // bulletin and fails in that step, but its line still reaches the log.
  EXPECT_EQ(call({{10, "THE SYSOP"}}), ExitStatus::kDone);
  EXPECT_EQ(terminal_.error, "");
  EXPECT_EQ(call(), ExitStatus::kStepFailed);
  EXPECT_EQ(terminal_.error,
            "zorva: cannot open today's bulletin: : empty file name\n");
  EXPECT_EQ(file("lastcall.dat"), kOwlLine);
}

// A bulletin set to one of zorva's own files is refused, as a bulletin that
// cannot be written: a today's bulletin in "date.dat" made every call a new day,
// one named like the configuration replaced it, and a yesterday's bulletin in
// "lastcall.dat" put a bulletin into the log.
TEST_F(RunTest, ABulletinThatNamesZorvasOwnFilesIsNotWritten) {
  // The names are compared as DOS would take them: ".\BOARD.CFG" counts as board.cfg, and
  // "today.txt" as TODAY.TXT. With both bulletins in one file both are refused, so neither
  // replaces the other.
  const struct {
    const char* what;
    std::string today;
    std::string yesterday;
    std::vector<std::string> refused;  // standard error's lines for the bulletins
                                       // refused
  } cases[] = {
      {"today's bulletin in the date file",
       "date.dat",
       "YESTERDY.TXT",
       {"zorva: cannot open today's bulletin: date.dat: names one of zorva's own "
        "files"}},
      {"today's bulletin named like the configuration",
       ".\\BOARD.CFG",
       "YESTERDY.TXT",
       {"zorva: cannot open today's bulletin: .\\BOARD.CFG: names one of zorva's own "
        "files"}},
      {"yesterday's bulletin in today's log",
       "TODAY.TXT",
       "lastcall.dat",
       {"zorva: cannot open yesterday's bulletin: lastcall.dat: names one of zorva's "
        "own files"}},
      {"both bulletins in one file",
       "TODAY.TXT",
       "today.txt",
       {"zorva: cannot open yesterday's bulletin: today.txt: names the other bulletin",
        "zorva: cannot open today's bulletin: TODAY.TXT: names the other bulletin"}},
  };
  // Three calls on the 14th and two on the 15th, so that each case passes through a rollover and
  // both bulletins come up for writing.
  const struct {
    LocalTime at;
    std::string name;
  } calls[] = {
      {local_time(1995, 7, 14, 9), "ANNA"},  {local_time(1995, 7, 14, 12), "BERT"},
      {local_time(1995, 7, 14, 20), "CARL"}, {local_time(1995, 7, 15, 8), "DORA"},
      {local_time(1995, 7, 15, 10), "EMIL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string config = config_text("DOOR.SYS");
    config.replace(config.find("YESTERDY.TXT"), 12, c.yesterday);
    // find tells capitals from small letters, so a "today.txt" just put in as yesterday's bulletin
    // is not taken for this item.
    config.replace(config.find("TODAY.TXT"), 9, c.today);
    MemoryFileSystem files;
    files.add_file("board.cfg", config);
    int refusals = 0;
    for (const auto& call : calls) {
      SCOPED_TRACE(call.name);
      files.add_file("DOOR.SYS", door_of({{10, call.name}}));
      CaptureTerminal terminal;
      FixedClock clock(call.at);

      const ExitStatus status = run({files, clock, terminal}, "board.cfg");
      EXPECT_NE(terminal.out.find("Adding data for " + call.name), std::string::npos);
      // Ties status and messages together: a run that reports something must return kStepFailed,
      // and a silent one kDone.
      EXPECT_EQ(status,
                terminal.error.empty() ? ExitStatus::kDone : ExitStatus::kStepFailed);
      for (const std::string& line : lines_of(terminal.error)) {
        // A bulletin is refused only in a run that would write it, so the lines differ from call
        // to call. Each line has to be one of those expected, and the count after the loop makes
        // sure that there was at least one.
        EXPECT_NE(std::find(c.refused.begin(), c.refused.end(), line), c.refused.end())
            << line;
        ++refusals;
      }
    }
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(files.contents("board.cfg"), config);
    // The date and the two logs have to come out as on a board with proper bulletin paths: one
    // rollover, with each call in its own day.
    EXPECT_EQ(files.contents("date.dat"), "07-15-1995\r\n");
    EXPECT_EQ(names_in(files.contents("yestcall.dat").value_or("")),
              (std::vector<std::string>{"CARL", "BERT", "ANNA"}));
    EXPECT_EQ(names_in(files.contents("lastcall.dat").value_or("")),
              (std::vector<std::string>{"EMIL", "DORA"}));
  }
}

// A copy of item 28 whose name is a bulletin's, or another copy's, is refused as
// such a bulletin is: one line on standard error each time it would be written,
// exit status 2, and the rest written; a bulletin that is refused gets no copy.
TEST_F(RunTest, ACopyThatNamesABulletinOrAnotherCopyIsNotWritten) {
  const struct {
    const char* what;
    std::string today;
    std::string yesterday;
    std::string copies;  // item 28
    std::vector<std::string> error;
    std::vector<std::string> written;  // copies written
    std::vector<std::string> missing;  // copies not written
  } cases[] = {
      {"today's bulletin named as its own copy",
       "TODAY.ANS",
       "YESTERDY.TXT",
       "ANS",
       {"zorva: cannot open the ANSI copy of today's bulletin: TODAY.ANS: names a "
        "bulletin"},
       {"YESTERDY.ANS"},
       {}},
      {"two bulletins of one name but for the extension",
       "TODAY.TXT",
       "today.doc",
       "htm",
       {"zorva: cannot open the HTML copy of yesterday's bulletin: today.HTM: names "
        "another copy as well",
        "zorva: cannot open the HTML copy of today's bulletin: TODAY.HTM: names "
        "another copy as well"},
       {},
       {"TODAY.HTM"}},
      {"a bulletin refused has no copy",
       "history/TODAY.TXT",
       "YESTERDY.TXT",
       "ANS HTM",
       {"zorva: cannot open today's bulletin: history/TODAY.TXT: names one of "
        "zorva's own files"},
       {"YESTERDY.ANS", "YESTERDY.HTM"},
       {"history/TODAY.ANS", "history/TODAY.HTM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string config = config_text("DOOR.SYS");
    config.replace(config.find("YESTERDY.TXT"), 12, c.yesterday);
    config.replace(config.find("TODAY.TXT"), 9, c.today);
    config += lines({"", "", "", c.copies});
    MemoryFileSystem files;
    files.add_file("board.cfg", config);
    files.add_file("history/19950713.dat", "");
    files.add_file("DOOR.SYS", door_of());
    CaptureTerminal terminal;
    FixedClock clock(kJuly14);
    EXPECT_EQ(run({files, clock, terminal}, "board.cfg"), ExitStatus::kStepFailed);
    EXPECT_EQ(lines_of(terminal.error), c.error);
    EXPECT_EQ(terminal.out, kFirstRun);
    for (const std::string& copy : c.written) {
      EXPECT_TRUE(files.contents(copy).value_or("").starts_with("\x1b[2J") ||
                  files.contents(copy).value_or("").starts_with("<!DOCTYPE html>"))
          << copy;
    }
    for (const std::string& copy : c.missing) {
      EXPECT_EQ(files.contents(copy), std::nullopt) << copy;
    }
    // The bulletins are written all the same, unless refused themselves.
    if (c.today.starts_with("TODAY")) {
      EXPECT_TRUE(files.contents(c.today).value_or("").starts_with("@CLS@\r\n"));
    }
    EXPECT_EQ(files.contents("lastcall.dat"), kOwlLine);
  }
}

TEST_F(RunTest, AFailedStepIsReportedAndTheRunGoesOn) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> prepare;
    std::string error;
    std::vector<std::string> missing;  // files the run could not write
  } cases[] = {
      {"today's bulletin in a missing directory",
       [](MemoryFileSystem& f) {
         f.fail_create("TODAY.TXT",
                       {ErrorCode::kPathNotFound, "No such file or directory"});
       },
       "zorva: cannot open today's bulletin: TODAY.TXT: No such file or directory\n",
       {"TODAY.TXT"}},
      {"a read-only log",
       [&](MemoryFileSystem& f) { f.fail_create("lastcall.dat", denied); },
       "zorva: cannot add the caller to today's log: lastcall.dat: Permission denied\n",
       {"lastcall.dat", "last2.dat"}},
      {"a node that cannot name a file",
       [](MemoryFileSystem& f) {
         f.add_file("DOOR.SYS", door_of({{4, "../x"}}));
       },
       "zorva: cannot keep the node's last call: node \"../x\": not a name of up to 8 "
       "letters, digits, \"-\" or \"_\"\n",
       {"last2.dat"}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("board.cfg", config_text("DOOR.SYS"));
    files.add_file("DOOR.SYS", door_of());
    files.add_file("date.dat", "07-14-1995\r\n");
    // After the files are added, so that a case can replace DOOR.SYS with one of its own.
    c.prepare(files);
    CaptureTerminal terminal;

    EXPECT_EQ(run({files, clock_, terminal}, "board.cfg"), ExitStatus::kStepFailed)
        << c.what;
    EXPECT_EQ(terminal.error, c.error) << c.what;
    // The line about adding is printed before the log is written, so it appears even when the log
    // refuses the call.
    EXPECT_NE(terminal.out.find(adding("NIGHT OWL")), std::string::npos) << c.what;
    for (const char* written : {"TODAY.TXT", "lastcall.dat", "last2.dat"}) {
      bool expected_missing =
          std::find(c.missing.begin(), c.missing.end(), written) != c.missing.end();
      EXPECT_EQ(files.contents(written).has_value(), !expected_missing)
          << c.what << ": " << written;
    }
    for (const auto& path : files.paths()) {
      // Files are written under this ending first; a failed step has to remove its own.
      EXPECT_FALSE(path.ends_with(".zorva-new")) << c.what << ": " << path;
    }
  }
}

TEST_F(RunTest, ADataDirectoryThatTakesNoNewFileIsSaidOnce) {
  // A day begun with a listed call; the data directory has since lost its write
  // permission. Bulletin, log, node file and the Last Callers' state all need a new
  // file there.
  files_.add_file("board.cfg", test_board::config_with_last_callers("DOOR.SYS"));
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string said_once =
      "zorva: cannot write in the data directory: /home/bbs/zorva: Permission "
      "denied; no file there can be created, replaced or renamed; give the board's "
      "user write permission there\n";
  const struct {
    const char* what;
    std::string today;  // item 2
    std::string error;  // on standard error
  } cases[] = {
      {"every file in the data directory", "TODAY.TXT", said_once},
      // A failure of its own is still said: the bulletin is opened first.
      {"today's bulletin in a directory of its own", "art/TODAY.TXT",
       "zorva: cannot open today's bulletin: art/TODAY.TXT: Permission denied\n" +
           said_once},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files = files_;
    std::string config = test_board::config_with_last_callers("DOOR.SYS");
    config.replace(config.find("TODAY.TXT"), 9, c.today);
    files.add_file("board.cfg", config);
    files.add_file("DOOR.SYS", door_of({{10, "EARLY BIRD"}}));
    files.deny_directory("");
    files.deny_directory("art");
    const std::string log = *files.contents("lastcall.dat");
    CaptureTerminal terminal;

    EXPECT_EQ(run({files, clock_, terminal}, "board.cfg"), ExitStatus::kStepFailed);
    EXPECT_EQ(terminal.error, c.error);
    // What needs no new file is done: the caller's line is added to the log.
    EXPECT_NE(terminal.out.find(adding("EARLY BIRD")), std::string::npos);
    EXPECT_EQ(*files.contents("lastcall.dat"),
              log + log_line({.name = "EARLY BIRD", .off = "14:37"}));
  }
}

TEST_F(RunTest, ADateFileThatHoldsExactlyTodayIsLeftAsItIs) {
  const struct {
    std::string date_file;
    bool replaced;
  } cases[] = {
      {"07-14-1995\r\n", false},    {"07-14-1995", true},
      {"07-14-1995\r\n\r\n", true}, {"07-14-1995\r\nx", true},
      {"\"07-14-1995\"\r\n", true}, {" 07-14-1995\r\n", true},
      {"07-14-1995\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.date_file));
    MemoryFileSystem files;
    files.add_file("board.cfg", config_text("DOOR.SYS"));
    files.add_file("DOOR.SYS", door_of());
    files.add_file("date.dat", c.date_file);
    // A read-only "date.dat": only a replacement fails.
    files.fail_create("date.dat", {ErrorCode::kAccessDenied, "Permission denied"});
    CaptureTerminal terminal;

    // The refusal to create date.dat serves as a detector: the status tells whether the run tried
    // to replace the file. The bytes must match exactly, so the right date without "\r\n", or with
    // anything after it, is replaced.
    EXPECT_EQ(run({files, clock_, terminal}, "board.cfg"),
              c.replaced ? ExitStatus::kStepFailed : ExitStatus::kDone);
    EXPECT_EQ(terminal.error, c.replaced ? "zorva: cannot record the date of the "
                                           "call: date.dat: Permission denied\n"
                                         : "");
    EXPECT_EQ(files.contents("lastcall.dat"), kOwlLine);
  }
}

TEST_F(RunTest, ADiskThatFillsLeavesTheOldBulletinAndLogWhole) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const auto before = snapshot();
  const Error full{ErrorCode::kDiskFull, "No space left on device"};
  // Both files fail part of the way through writing. The new text goes to a file ending in
  // ".zorva-new", so the old bulletin and log stay complete until a whole replacement is ready.
  files_.fail_write("TODAY.TXT", 200, full);
  files_.fail_write("lastcall.dat", 10, full);
  clock_.time.minute = 50;

  EXPECT_EQ(call({{10, "EARLY BIRD"}, {4, "1"}}), ExitStatus::kStepFailed);
  // The log is reported before the bulletin, which follows the order of writing.
  EXPECT_EQ(
      terminal_.error,
      "zorva: cannot add the caller to today's log: lastcall.dat: No space left on "
      "device\n"
      "zorva: cannot write today's bulletin: TODAY.TXT: No space left on device\n");
  EXPECT_EQ(file("TODAY.TXT"), before.at("TODAY.TXT"));
  EXPECT_EQ(file("lastcall.dat"), before.at("lastcall.dat"));
  for (const auto& path : files_.paths())
    EXPECT_FALSE(path.ends_with(".zorva-new")) << path;
}

// A call counts as recorded only once its line is in the log: the node's file,
// which tells a repeat run, is not written without it.
TEST_F(RunTest, ACallWhoseLineDidNotReachTheLogIsListedWhenRunAgain) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_call = file("lastcall.dat");
  files_.fail_create("lastcall.dat", {ErrorCode::kAccessDenied, "Permission denied"});
  const std::map<int, std::string> early_bird = {{10, "EARLY BIRD"}, {4, "1"}};

  EXPECT_EQ(call(early_bird), ExitStatus::kStepFailed);
  EXPECT_EQ(terminal_.out,
            kBanner + kCreating + "Adding data for EARLY BIRD to LASTCALL.DAT.\n");
  // Had last1.dat been written here, the second run would take the call for a repeat and it would
  // never be listed.
  EXPECT_EQ(files_.contents("last1.dat"), std::nullopt);
  EXPECT_EQ(file("lastcall.dat"), first_call);

  // The sysop mends the log's permission; the board runs the call again.
  files_.restart();
  EXPECT_EQ(call(early_bird), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            kBanner + kCreating + "Adding data for EARLY BIRD to LASTCALL.DAT.\n");
  EXPECT_EQ(file("lastcall.dat"), call_line("EARLY BIRD", "14:37", "1") + first_call);
  EXPECT_EQ(file("last1.dat"), "EARLY BIRD\r\n14:02\r\n127\r\n");
}

// The refusal is set on yestcall.dat, the new name, while the message names lastcall.dat, the log
// that could not be turned.
TEST_F(RunTest, ARolloverThatCannotRenameKeepsTodaysLog) {
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  files_.fail_create("yestcall.dat", {ErrorCode::kAccessDenied, "Permission denied"});
  clock_.time = kJuly15;

  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kStepFailed);
  EXPECT_EQ(terminal_.error,
            "zorva: cannot turn today's log into yesterday's: lastcall.dat: Permission "
            "denied\n");
  // Nothing of yesterday is lost; it stays below today's first call.
  EXPECT_EQ(file("lastcall.dat"), kDoveLine + first_day);
}

// The test board with item 27 set: `days` days of logs kept in "history", and
// no "Last Callers" bulletin.
std::string config_keeping(int days) {
  // The three lines added are items 25 to 27, which holds only as long as config_text ends with
  // item 24. A new item there would shift the number of days out of its place.
  return config_text("DOOR.SYS") + lines({"", "", std::to_string(days)});
}

// The names in the folder "history", in byte order.
std::vector<std::string> history_of(const MemoryFileSystem& files) {
  std::vector<std::string> names;
  for (const std::string& path : files.paths()) {
    // 8 is the length of "history/".
    if (path.starts_with("history/")) names.push_back(path.substr(8));
  }
  return names;
}

TEST_F(RunTest, EachRolloverKeepsTheDayInHistoryAndTheNewestDaysStay) {
  files_.add_file("board.cfg", config_keeping(2));
  const std::string note = "kept by the sysop\r\n";
  files_.add_file("history/notes.txt", note);
  std::map<std::string, std::string> logs;  // of each day kept, by its name
  // The run of the 15th keeps 19950714.dat, the run of the 16th 19950715.dat. From the 17th on
  // there is one too many: that run removes the 14th and the run of the 18th the 15th, which
  // leaves the 16th and the 17th. The sysop's notes.txt does not count as a day and is not
  // removed.
  for (int day = 14; day <= 18; ++day) {
    SCOPED_TRACE(day);
    clock_.time = local_time(1995, 7, day, 9, 5);
    // Read before the call, since the call turns this log away. It is what yestcall.dat and the
    // file in history have to hold afterwards.
    const std::string before = files_.contents("lastcall.dat").value_or("");
    ASSERT_EQ(call({{10, "CALLER " + std::to_string(day)}}), ExitStatus::kDone)
        << terminal_.error;
    // The console is as without the folder.
    const std::string adding =
        "Adding data for CALLER " + std::to_string(day) + " to LASTCALL.DAT.\n";
    // The first call, on the 14th, has no earlier day to keep.
    if (day > 14) {
      EXPECT_EQ(terminal_.out, kBanner + kCopying + kOutputting + adding);
      logs["199507" + std::to_string(day - 1) + ".dat"] = before;
      EXPECT_EQ(file("yestcall.dat"), before);
    }
  }
  EXPECT_EQ(history_of(files_),
            (std::vector<std::string>{"19950716.dat", "19950717.dat", "notes.txt"}));
  for (const char* name : {"19950716.dat", "19950717.dat"}) {
    EXPECT_EQ(file("history/" + std::string(name)), logs[name]) << name;
  }
  EXPECT_EQ(file("history/notes.txt"), note);

  // A clock far ahead keeps the day under its own date and removes by name only.
  const std::string day_18 = file("lastcall.dat");
  clock_.time = local_time(2099, 1, 1, 9, 5);
  ASSERT_EQ(call({{10, "FAR AHEAD"}}), ExitStatus::kDone) << terminal_.error;
  // The limit counts the kept files and does not measure their age. Measured against 2099, all
  // days would be too old and the folder would be emptied; by name only the oldest, the 16th,
  // goes.
  EXPECT_EQ(history_of(files_),
            (std::vector<std::string>{"19950717.dat", "19950718.dat", "notes.txt"}));
  EXPECT_EQ(file("history/19950718.dat"), day_18);
}

TEST_F(RunTest, ARolloverThatCannotKeepTheDayStillTurnsIt) {
  files_.add_file("board.cfg", config_keeping(30));
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  // The copy in history is an extra. Its failure makes the status kStepFailed, but the log still
  // becomes yestcall.dat and the new day starts.
  files_.fail_create("history/19950714.dat",
                     {ErrorCode::kDiskFull, "No space left on device"});
  clock_.time = kJuly15;

  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kStepFailed);
  EXPECT_EQ(terminal_.out, kBanner + kCopying + kOutputting +
                               "Adding data for MORNING DOVE to LASTCALL.DAT.\n");
  EXPECT_EQ(terminal_.error,
            "zorva: cannot keep the day's log in history: history/19950714.dat: No "
            "space left on device\n");
  EXPECT_EQ(file("yestcall.dat"), first_day);
  EXPECT_EQ(history_of(files_), std::vector<std::string>{});
}

TEST_F(RunTest, ADayKeptButNotTurnedStaysWholeWhileTodaysLogGrows) {
  files_.add_file("board.cfg", config_keeping(30));
  ASSERT_EQ(call(), ExitStatus::kDone);
  const std::string first_day = file("lastcall.dat");
  files_.fail_create("yestcall.dat", {ErrorCode::kAccessDenied, "Permission denied"});
  clock_.time = kJuly15;

  EXPECT_EQ(call({{10, "MORNING DOVE"}}), ExitStatus::kStepFailed);
  // The date was recorded by the run before, so this one does not try to roll over again and ends
  // with kDone, although yestcall.dat still cannot be created.
  EXPECT_EQ(call({{10, "LATE LARK"}, {4, "3"}}), ExitStatus::kDone);
  EXPECT_EQ(file("lastcall.dat"),
            log_line({.name = "LATE LARK", .off = "09:05", .node = "3"}) + kDoveLine +
                first_day);
  // The day went into history before the turn failed. Its file must not share later changes of
  // lastcall.dat, which by now holds two calls of the 15th as well.
  EXPECT_EQ(file("history/19950714.dat"), first_day);
}

TEST_F(RunTest, ALeftoverOfAKilledRunIsRemoved) {
  files_.add_file("TODAY.TXT.zorva-new", "half a bulletin");
  files_.add_file("YESTERDY.TXT.zorva-new", "half a bulletin");
  files_.add_file("date.dat", "07-14-1995\r\n");
  files_.add_file("date.dat.zorva-new", "07-");
  files_.add_file("last2.dat.zorva-new", "NIGHT");

  // The day is recorded and the sysop is not listed, so this run has no bulletin or node file to
  // write. The leftovers go all the same, so removing them does not wait for a run that needs
  // those names.
  EXPECT_EQ(call({{10, "THE SYSOP"}}), ExitStatus::kDone);
  EXPECT_EQ(files_.paths(),
            (std::vector<std::string>{"DOOR.SYS", "board.cfg", "date.dat"}));
}

TEST_F(RunTest, LinesAfterTheBannerAreYellowOnATerminal) {
  files_.add_file("date.dat", "07-14-1995\r\n");
  terminal_.colour = true;

  EXPECT_EQ(call({{10, "THE SYSOP"}}), ExitStatus::kDone);
  // The title is bright red, the version bright green and everything after it bright yellow, by
  // the ANSI codes 91, 92 and 93. Yellow is set once and lasts until the one reset at the very
  // end.
  EXPECT_EQ(terminal_.out,
            "\x1b[91mZORVA - Who Called Today? bulletin generator\n"
            "\x1b[92mVersion 2.0\n"
            "\x1b[93mCreating necessary data file(s)\n"
            "Not outputting bulletin for THE SYSOP: Sysop.\n\x1b[0m");
}

TEST_F(RunTest, DoorPathOfTheConfigurationMayUseBackslashes) {
  files_.add_file("board.cfg", config_text("node1\\DOOR.SYS"));
  // SetUp also left a DOOR.SYS in the data directory, which describes another caller. The sysop's
  // line on the console therefore shows that the file below node1 was the one read.
  files_.add_file("node1/DOOR.SYS", door_of({{10, "THE SYSOP"}}));
  files_.add_file("date.dat", "07-14-1995\r\n");

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kDone);
  EXPECT_TRUE(terminal_.out.ends_with("for THE SYSOP: Sysop.\n")) << terminal_.out;
}

TEST_F(RunTest, DoorInformationIsNotReadWhenTheConfigurationFails) {
  // A configuration of one item names the door file correctly but lacks the rest. The whole
  // configuration has to be accepted before the door file is opened.
  files_.add_file("board.cfg", lines({"DOOR.SYS"}));

  EXPECT_EQ(run_with("board.cfg"), ExitStatus::kUsage);
  EXPECT_EQ(files_.open_count("DOOR.SYS"), 0);
}

}  // namespace
}  // namespace zorva
