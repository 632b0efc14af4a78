/*
 * Tests the dry run against a file system, clock and terminal held in memory. The fixture tests
 * prepare a board, call `check` through a helper that also proves nothing was touched, and compare
 * the lines said and the exit status. The last test goes further: it runs `check` and then `run`
 * on the same files, and expects the files and problems told to be those that the run really
 * changes and reports. Two small parsers turn the check's output back into paths and problems for
 * that, so a change to the wording of the plan's lines has to be followed there too.
 */
#include "run/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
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

// The clock's 14:37 is the "off" time expected in the log line of the first test, and its date is
// the 07-14 of the expected bulletins.
constexpr LocalTime kJuly14 = local_time(1995, 7, 14, 14, 37, 10, 0);
// The next date at an earlier time of day, 9:05 against 14:37, so a day told to turn here is told
// by the date and not by the hour.
constexpr LocalTime kJuly15 = local_time(1995, 7, 15, 9, 5, 0, 0);

// The lines of `text`, each without its "\n".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> all;
  // An empty text gives no lines, and a final "\n" adds no empty line after it: "a\nb\n" and
  // "a\nb" both give "a" and "b". An empty line in the middle is kept.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // Without a closing "\n" `end` is npos, and the count, still larger than the text, is cut by
    // substr to what is left.
    all.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return all;
}

// A board ready for its first call: a configuration, a DOOR.SYS and a clock on 07-14-1995, but no
// date.dat, log or lock file. Tests add to or replace these files before they call check_board(),
// then ask said() about the output.
class CheckTest : public testing::Test {
 protected:
  void SetUp() override {
    files_.add_file("board.cfg", config_text("DOOR.SYS"));
    files_.add_file("DOOR.SYS", door_of());
    clock_.time = kJuly14;
  }

  // The files as they are, every one with its contents.
  std::map<std::string, std::string> snapshot() const {
    // Keyed by path, so two snapshots compare equal whatever order the paths are listed in.
    std::map<std::string, std::string> all;
    for (const auto& path : files_.paths()) all[path] = *files_.contents(path);
    return all;
  }

  // Checks board.cfg and expects that the file system saw nothing written,
  // created, renamed or removed, and no lock taken.
  ExitStatus check_board() {
    const auto before = snapshot();
    // Operations recorded before the check, such as those of a run that prepared the board, are
    // left out of the search below by starting at this index.
    const std::size_t operations = files_.operation_names().size();
    const int changes = files_.changes();
    // Only the output is emptied, so said() sees this check alone. The error text is kept, and the
    // expectation on it below therefore also covers a run made earlier on the same terminal.
    terminal_.out.clear();
    const ExitStatus status = check({files_, clock_, terminal_}, "board.cfg");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(files_.changes(), changes);
    const std::vector<std::string>& names = files_.operation_names();
    // The contents alone would not show everything: a lock taken in memory leaves no file behind.
    // The names are compared by their beginnings, so "rename" also catches "rename over ".
    for (std::size_t i = operations; i < names.size(); ++i) {
      for (const char* change : {"open to", "write", "sync", "commit", "rename", "link",
                                 "copy", "create", "remove", "lock"}) {
        EXPECT_FALSE(names[i].starts_with(change)) << names[i];
      }
    }
    EXPECT_EQ(terminal_.error, "");
    return status;
  }

  // Whether the check's standard output holds `line` as a whole line.
  bool said(const std::string& line) const {
    // The whole line must match, so an expected text that is only the start of a longer line does
    // not count as said.
    for (const std::string& each : lines_of(terminal_.out)) {
      if (each == line) return true;
    }
    return false;
  }

  // These three are passed together, in this order, as the platform of each check and run in the
  // fixture's tests, so what one call leaves in them is what the next one finds.
  MemoryFileSystem files_;
  FixedClock clock_;
  CaptureTerminal terminal_;
};

// The entire output is compared here, which fixes the order of the lines as well as their words;
// the later tests look for single lines. The log line is expected only up to its 73rd character,
// after the two spaces that indent it.
TEST_F(CheckTest, TheBoardsFirstCallIsToldInFull) {
  EXPECT_EQ(check_board(), ExitStatus::kDone);
  EXPECT_EQ(terminal_.out,
            "zorva --check board.cfg: what a run would do now; nothing is written.\n"
            "Data directory: /home/bbs/zorva\n"
            "Configuration file: /home/bbs/zorva/board.cfg\n"
            "Door information file: /home/bbs/zorva/DOOR.SYS\n"
            "Caller: NIGHT OWL (DOOR.SYS line 10), node 2: listed, with this line in "
            "the log:\n"
            "  " +
                test_board::log_line({.off = "14:37"}).substr(0, 73) +
                "\n"
                "Day: no date.dat yet; a run starts the board's first day, 07-14-1995\n"
                "A run now would:\n"
                "  create /home/bbs/zorva/zorva.lck: the lock that the runs of every "
                "node take turns by\n"
                "  create /home/bbs/zorva/date.dat: the day, 07-14-1995\n"
                "  create /home/bbs/zorva/YESTERDY.TXT: Who Called Yesterday?, with no "
                "callers\n"
                "  create /home/bbs/zorva/lastcall.dat: today's log, 1 line, NIGHT OWL "
                "first\n"
                "  create /home/bbs/zorva/last2.dat: node 2's last call\n"
                "  create /home/bbs/zorva/TODAY.TXT: Who Called Today?, for 07-14, 1 "
                "caller\n"
                "No problem seen: a run would work.\n");
}

// One real run prepares the board, and the cases after it are only checked. Since a check changes
// nothing, each case starts from the same single call by NIGHT OWL, whatever their order: EARLY
// BIRD makes 2 lines today, while MORNING DOVE on the next day finds 1 caller for 07-14.
TEST_F(CheckTest, WhatARunWouldDoFollowsTheDayAndTheCaller) {
  // The board after NIGHT OWL's call on 07-14, keeping days and the last callers.
  files_.add_file("board.cfg", config_with_last_callers("DOOR.SYS") + lines({"30"}));
  // The cases are worthless without the log, date and node files that this run leaves, so a
  // failure here ends the test at once.
  ASSERT_EQ(run({files_, clock_, terminal_}, "board.cfg"), ExitStatus::kDone);
  // The memory file system keeps no file for a lock, but a disk would. Without this file each
  // check would plan to create it, which the last expectation of the loop rules out.
  files_.add_file("zorva.lck", "");
  const std::string here = "/home/bbs/zorva/";
  const struct {
    const char* what;
    std::map<int, std::string> door;  // changed lines of DOOR.SYS
    LocalTime now;
    std::vector<std::string> lines;  // among the lines said
  } cases[] = {
      {"another call of the day",
       {{10, "EARLY BIRD"}},
       kJuly14,
       {"Day: 07-14-1995, as date.dat records it; the day goes on", "A run now would:",
        "  replace " + here + "lastcall.dat: today's log, 2 lines, EARLY BIRD first",
        "  replace " + here + "TODAY.TXT: Who Called Today?, for 07-14, 2 callers",
        "  replace " + here +
            "callers.dat: the last callers, 2 calls, EARLY BIRD first",
        "  replace " + here + "CALLERS.TXT: The Last 10 Callers, 2 callers",
        "  replace " + here + "last2.dat: node 2's last call"}},
      {"the same call run again",
       {},
       kJuly14,
       {"Caller: NIGHT OWL (DOOR.SYS line 10), node 2: left out, as a second run "
        "for the node's last call (its name, time of call and number of calls are "
        "in " +
            here + "last2.dat)",
        "A run now would write nothing."}},
      {"the sysop",
       {{10, "THE SYSOP"}, {4, "1"}},
       kJuly14,
       {"Caller: THE SYSOP (DOOR.SYS line 10), node 1: left out as the sysop (item "
        "7): DOOR.SYS line 35, \"THE SYSOP\", is the caller's name or alias",
        "A run now would write nothing."}},
      {"a local login",
       {{1, "COM0:"}, {4, "1"}},
       kJuly14,
       {"Caller: NIGHT OWL (DOOR.SYS line 10), node 1: left out as a local login "
        "(item 8): DOOR.SYS line 1 is COM0:"}},
      {"a name never listed",
       {{10, "NEW USER"}},
       kJuly14,
       {"Caller: NEW USER (DOOR.SYS line 10), node 2: left out, as item 10 names"}},
      {"the first call of the next day",
       {{10, "MORNING DOVE"}},
       kJuly15,
       {"Day: date.dat holds \"07-14-1995\", the clock reads 07-15-1995; a run starts "
        "a new day",
        "  replace " + here + "date.dat: the day, 07-15-1995",
        "  make the folder " + here + "history",
        "  keep " + here + "lastcall.dat as " + here +
            "history/19950714.dat (a second name, or a copy)",
        "  rename " + here + "lastcall.dat to " + here +
            "yestcall.dat: today's log becomes yesterday's",
        "  replace " + here +
            "YESTERDY.TXT: Who Called Yesterday?, for 07-14, 1 caller",
        "  create " + here + "lastcall.dat: today's log, 1 line, MORNING DOVE first",
        "  replace " + here + "TODAY.TXT: Who Called Today?, for 07-15, 1 caller"}},
      {"a first call of the next day left out",
       {{10, "NEW USER"}},
       kJuly15,
       {"  replace " + here +
            "YESTERDY.TXT: Who Called Yesterday?, for 07-14, 1 caller",
        "  replace " + here +
            "TODAY.TXT: Who Called Today?, for 07-15, with no "
            "callers"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew from the defaults plus this case's changes, so no changed line is carried over
    // from the case before.
    files_.add_file("DOOR.SYS", door_of(c.door));
    clock_.time = c.now;
    EXPECT_EQ(check_board(), ExitStatus::kDone) << terminal_.out;
    for (const std::string& line : c.lines)
      EXPECT_TRUE(said(line)) << line << "\n" << terminal_.out;
    EXPECT_FALSE(said("  create " + here +
                      "zorva.lck: the lock that the runs of "
                      "every node take turns by"));
  }
}

// Each case spoils one thing on a fresh board and looks for one line. The status separates three
// outcomes: a note leaves kDone, a file that a run could not start without gives kUsage, and other
// problems give kStepFailed.
TEST_F(CheckTest, ProblemsAreMarkedAndTheExitStatusSaysSo) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const Error missing_directory{ErrorCode::kPathNotFound, "No such file or directory"};
  // Fields of a configuration of 24 items, one per line.
  auto config_with = [](int item, const std::string& text) {
    // `item` counts from 1 and must be one of the 24. For item 3 the loop steps over two "\r\n"
    // pairs, so `start` is the first character of the third line; the replacement then stops
    // before that line's own "\r\n", which stays.
    std::string config = config_text("DOOR.SYS");
    std::size_t start = 0;
    for (int line = 1; line < item; ++line) start = config.find("\r\n", start) + 2;
    return config.replace(start, config.find("\r\n", start) - start, text);
  };
  auto utf16 = [](const std::string& text) {
    // The two bytes FF FE mark little-endian UTF-16.
    std::string wide = "\xFF\xFE";
    // Each character is followed by a zero byte, so "1" becomes 31 00, which is right for plain
    // ASCII only. The braces build a string of two characters; a zero byte inside a std::string
    // does not end it.
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
  };
  // These two stand on either side of the least length accepted: 31 lines are read with a note
  // about the missing rest, 30 end in the usage message.
  std::string thirty_one = lines(std::vector<std::string>(31, "1"));
  std::string thirty = lines(std::vector<std::string>(30, "1"));
  // `prepare` gets the board after its default files are in place and may replace them or make an
  // operation fail. It is a std::function because some of the lambdas capture the helpers above
  // and others capture nothing.
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> prepare;
    std::string line;  // the problem or note said
    ExitStatus status;
  } cases[] = {
      {"a data directory that takes no new file",
       [](MemoryFileSystem& f) { f.deny_directory(""); },
       "problem: data directory: /home/bbs/zorva: Permission denied; a run can "
       "create, replace or rename none of its files there, nor make its lock's file, "
       "zorva.lck, without which it lists no call",
       ExitStatus::kStepFailed},
      {"the lock held", [](MemoryFileSystem& f) { f.hold_lock(); },
       "problem: the data directory's lock, /home/bbs/zorva/zorva.lck, is held by "
       "another run now; a run waits up to 30 seconds for it, and lists no call when "
       "it is not let go",
       ExitStatus::kStepFailed},
      {"a bulletin that names zorva's own file",
       [&](MemoryFileSystem& f) {
         // In capitals, while the log is written as lastcall.dat: the clash must be seen whatever
         // the case of the letters.
         f.add_file("board.cfg", config_with(2, "LASTCALL.DAT"));
       },
       "problem: cannot open today's bulletin: LASTCALL.DAT: names one of zorva's own "
       "files",
       ExitStatus::kStepFailed},
      {"a bulletin's directory missing",
       [&](MemoryFileSystem& f) {
         f.add_file("board.cfg", config_with(3, "art\\YESTERDY.TXT"));
         // The configuration writes the path with a backslash, but the file system knows it with a
         // slash, so the failure has to be set on the slash form to be met.
         f.fail_create("art/YESTERDY.TXT", missing_directory);
       },
       "problem: cannot open yesterday's bulletin: art\\YESTERDY.TXT: the folder "
       "/home/bbs/zorva/art does not exist",
       ExitStatus::kStepFailed},
      {"a read-only log",
       [&](MemoryFileSystem& f) { f.fail_create("lastcall.dat", denied); },
       "problem: cannot add the caller to today's log: lastcall.dat: Permission denied",
       ExitStatus::kStepFailed},
      // Told though this call writes nothing: the next call writes it.
      {"a read-only bulletin, for a call left out",
       [&](MemoryFileSystem& f) {
         // The recorded day equals the clock's, so the day goes on, and with the caller left out
         // as well this call has nothing to write. The refusal on TODAY.TXT must be told all the
         // same.
         f.add_file("date.dat", "07-14-1995\r\n");
         f.add_file("DOOR.SYS", door_of({{10, "NEW USER"}}));
         f.add_file("TODAY.TXT", "");
         f.fail_create("TODAY.TXT", denied);
       },
       "problem: today's bulletin: /home/bbs/zorva/TODAY.TXT: Permission denied",
       ExitStatus::kStepFailed},
      {"a date that cannot be read",
       [](MemoryFileSystem& f) {
         // The file exists but cannot be read. That must not pass for a missing date.dat, which
         // would mean the board's first day.
         f.add_file("date.dat", "07-14-1995\r\n");
         f.fail_open("date.dat", {ErrorCode::kIoError, "Input/output error"});
       },
       "problem: cannot read the date of the last call: date.dat: Input/output error",
       ExitStatus::kStepFailed},
      {"a clock behind the day recorded",
       [](MemoryFileSystem& f) { f.add_file("date.dat", "07-15-1995\r\n"); },
       "problem: the clock reads 07-14-1995, before the day recorded in date.dat, "
       "07-15-1995: no new day was started (remove date.dat if the clock is right)",
       ExitStatus::kStepFailed},
      {"a node that names no file",
       [](MemoryFileSystem& f) {
         // The node becomes part of a file name, as 2 does in last2.dat, so a slash and dots in it
         // are refused and not followed to another directory.
         f.add_file("DOOR.SYS", door_of({{4, "../1"}}));
       },
       "problem: cannot keep the node's last call: node \"../1\": not a name of up to "
       "8 letters, digits, \"-\" or \"_\"",
       ExitStatus::kStepFailed},
      // Nothing to compare the call with: an empty name and time of call are
      // the same as the none there is.
      {"a node that names no file, and no name nor time of call",
       [](MemoryFileSystem& f) {
         // The line looked for is the caller's, but the status is still kStepFailed: being left
         // out as a repeat does not hide the problem with the node's name.
         f.add_file("DOOR.SYS", door_of({{4, "../1"}, {10, ""}, {44, ""}}));
       },
       "Caller:  (DOOR.SYS line 10), node ../1: left out, as a second run for the "
       "node's last call (its name, time of call and number of calls are in no "
       "node's file)",
       ExitStatus::kStepFailed},
      // Harms no run, which reads the missing lines as empty: the status stays 0.
      {"the board's 31-line DOOR.SYS, padded to 52",
       [](MemoryFileSystem& f) {
         std::map<int, std::string> blank;
         for (int line = 32; line <= 52; ++line) blank[line] = "";
         f.add_file("DOOR.SYS", door_of(blank));
       },
       "note: door information file: /home/bbs/zorva/DOOR.SYS: lines 32 to 52 are "
       "empty, as in a board's 31-line DOOR.SYS padded to 52: no sysop's name (line "
       "35), so item 7 leaves no one out, and only items 9 to 11 can leave the sysop "
       "out; no alias (line 36); no time of call (line 44), so the log's On column "
       "stays blank, and a second run for a call is told by the name and the number "
       "of calls alone; where the board offers the 52-line DOOR.SYS, it has them",
       ExitStatus::kDone},
      {"a DOOR.SYS saved as UTF-16",
       [&](MemoryFileSystem& f) { f.add_file("DOOR.SYS", utf16(door_of())); },
       "problem: door information file: /home/bbs/zorva/DOOR.SYS: saved as UTF-16 "
       "text; the board writes it as plain text: save a copy made by hand as plain "
       "text",
       ExitStatus::kStepFailed},
      {"a 31-line DOOR.SYS",
       [&](MemoryFileSystem& f) { f.add_file("DOOR.SYS", thirty_one); },
       "note: door information file: /home/bbs/zorva/DOOR.SYS: lines 32 to 52 are "
       "missing (the file holds 31 lines) and read as empty: no sysop's name (line "
       "35), so item 7 leaves no one out, and only items 9 to 11 can leave the sysop "
       "out; no alias (line 36); no time of call (line 44), so the log's On column "
       "stays blank, and a second run for a call is told by the name and the number "
       "of calls alone; where the board offers the 52-line DOOR.SYS, it has them",
       ExitStatus::kDone},
      {"a 30-line DOOR.SYS",
       [&](MemoryFileSystem& f) { f.add_file("DOOR.SYS", thirty); },
       "problem: door information file: DOOR.SYS: holds only 30 lines: 31 are the "
       "least, 52 the whole DOOR.SYS",
       ExitStatus::kUsage},
      {"no DOOR.SYS where the configuration says",
       [](MemoryFileSystem& f) {
         // DOOR.SYS is still there in the data directory, but the configuration names another
         // place, and only that one counts.
         f.add_file("board.cfg", config_text("NODE1\\DOOR.SYS"));
       },
       "problem: cannot open door information file: NODE1\\DOOR.SYS: No such file or "
       "directory (looked for in /home/bbs/zorva/NODE1)",
       ExitStatus::kUsage},
      {"a configuration saved as UTF-16",
       [&](MemoryFileSystem& f) {
         // Encoded like the DOOR.SYS case above, but with another outcome: an unreadable
         // configuration means the usage message, so the status is kUsage here and kStepFailed
         // there.
         f.add_file("board.cfg", utf16(config_text("DOOR.SYS")));
       },
       "problem: configuration file: board.cfg: saved as UTF-16 text; save it as plain "
       "text (ASCII or code page 437, \"ANSI\" in Notepad)",
       ExitStatus::kUsage},
      // Harms no run: the status stays 0.
      {"days kept under a clock that ran ahead",
       [](MemoryFileSystem& f) {
         // Two empty lines hold the places of items 25 and 26, so that "30" is read as item 27,
         // the days kept in history.
         f.add_file("board.cfg", config_text("DOOR.SYS") + lines({"", "", "30"}));
         f.add_file("date.dat", "07-14-1995\r\n");
         // 19950713 lies before the board's day, 07-14-1995, and is not counted; the other two lie
         // after it, which gives the "2 day(s)" and the first name, 20300101.dat, in the note.
         for (const char* name : {"19950713.dat", "20300101.dat", "20300102.dat"})
           f.add_file("history/" + std::string(name), "a day's log\r\n");
       },
       "note: history holds 2 day(s) dated after the board's day, 07-14-1995, from "
       "20300101.dat on, which no new day counts or removes (a clock that ran ahead "
       "kept them): remove them by hand if they are no real days",
       ExitStatus::kDone},
      {"notes after item 24",
       [](MemoryFileSystem& f) {
         // One bad item spoils all three: since "ten" is not a whole number, the valid name before
         // it and the valid 30 after it are taken for notes too.
         f.add_file("board.cfg",
                    config_text("DOOR.SYS") + lines({"CALLERS.TXT", "ten", "30"}));
       },
       "note: the text after item 24, from \"CALLERS.TXT\" on, is taken for notes, "
       "not for items 25 to 27, since item 26, \"ten\", is not a whole number: no "
       "\"Last Callers\" bulletin is kept, and no days in history",
       ExitStatus::kDone},
      {"notes whose item 25 looks meant",
       [](MemoryFileSystem& f) {
         // Item 25 stands alone, with no item 26 to show that it is meant as an item, so the check
         // can only point out that it looks like a file name.
         f.add_file("board.cfg", config_text("DOOR.SYS") + lines({"CALLERS.TXT"}));
       },
       "note: item 25, \"CALLERS.TXT\", looks like a bulletin's file name, but the "
       "text after item 24 is taken for notes: write item 26 as a whole number, such "
       "as 10",
       ExitStatus::kDone},
      {"a count out of range",
       [](MemoryFileSystem& f) {
         // 5000 exceeds the limit of 3660 days and is lowered to it. A run still works with the
         // lowered number, hence a note and kDone.
         f.add_file("board.cfg",
                    config_text("DOOR.SYS") + lines({"CALLERS.TXT", "100", "5000"}));
       },
       "note: item 27, 5000, is more than 3660: 3660 days are kept in history",
       ExitStatus::kDone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Denied directories, held locks and failing files belong to the file system object, so a new
    // one is needed for each case, and with it the two files that SetUp() had added.
    files_ = MemoryFileSystem();
    files_.add_file("board.cfg", config_text("DOOR.SYS"));
    files_.add_file("DOOR.SYS", door_of());
    c.prepare(files_);
    EXPECT_EQ(check_board(), c.status) << terminal_.out;
    EXPECT_TRUE(said(c.line)) << terminal_.out;
    const std::vector<std::string> said_lines = lines_of(terminal_.out);
    // The count is part of the expectation: a fault that was told twice, or that brought a second
    // problem with it, would say "2" and fail the case.
    EXPECT_EQ(said_lines.back(),
              c.status == ExitStatus::kDone    ? "No problem seen: a run would work."
              : c.status == ExitStatus::kUsage ? "1 problem: a run would end with the "
                                                 "usage message and write nothing."
                                               : "1 problem seen.");
  }
}

// Calls `check` directly, because check_board() always names board.cfg, and so compares the files
// itself. The board.cfg that lies ready must not be taken in place of the name not given.
TEST_F(CheckTest, NoConfigurationNamedIsTheUsageMessagesProblem) {
  const auto before = snapshot();
  EXPECT_EQ(check({files_, clock_, terminal_}, ""), ExitStatus::kUsage);
  EXPECT_TRUE(said("problem: no configuration file named on the command line"))
      << terminal_.out;
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

// The full paths that the check says a run would write, rename, name or remove.
std::set<std::string> files_told(const std::string& out) {
  // A set, since a path may be told more than once: on a new day lastcall.dat is renamed away and
  // then created again.
  std::set<std::string> told;
  for (const std::string& line : lines_of(out)) {
    for (const char* verb : {"  create ", "  replace ", "  remove "}) {
      if (line.starts_with(verb)) {
        const std::string rest = line.substr(std::string(verb).size());
        // The path ends at the first ": ", where the description of the file begins.
        told.insert(rest.substr(0, rest.find(": ")));
      }
    }
    for (const auto& [verb, between] :
         {std::pair{"  rename ", " to "}, std::pair{"  keep ", " as "}}) {
      if (!line.starts_with(verb)) continue;
      const std::string rest = line.substr(std::string(verb).size());
      const std::size_t split = rest.find(between);
      // A rename changes both names, so the old one is told as well. Keeping a file leaves the old
      // name as it was, and only the new one counts.
      if (std::string(verb) == "  rename ") told.insert(rest.substr(0, split));
      const std::string to = rest.substr(split + std::string(between).size());
      // The two kinds of line end differently: a kept file's path is followed by " (", a renamed
      // one's by ": ". A mark that is not found cuts nothing, so both cuts can be made on either.
      // Folders to be made are not collected, since only files are compared.
      told.insert(to.substr(0, to.find(" (")).substr(0, to.find(": ")));
    }
  }
  return told;
}

// The check's problems, without their "problem: ".
std::vector<std::string> problems_told(const std::string& out) {
  std::vector<std::string> told;
  for (const std::string& line : lines_of(out)) {
    // 9 is the length of "problem: ". Notes are dropped, as they have no counterpart in a run's
    // error output.
    if (line.starts_with("problem: ")) told.push_back(line.substr(9));
  }
  return told;
}

// Guards against the check and the run drifting apart: for each board the check speaks first, the
// run follows on the same files and clock, and both accounts must agree. Anything a run newly
// writes or reports has to be told by the check as well, or a case here fails.
TEST(CheckAndRunTest, TheCheckTellsTheFilesAndFailuresOfTheRunThatFollows) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const std::string history = config_with_last_callers("DOOR.SYS") + lines({"30"});
  // Runs one call of `name` at `when` on `f`, as the board would have.
  auto call = [](MemoryFileSystem& f, const std::string& name, LocalTime when) {
    FixedClock clock;
    clock.time = when;
    CaptureTerminal terminal;
    f.add_file("DOOR.SYS", door_of({{10, name}}));
    run({f, clock, terminal}, "board.cfg");
    // Puts NIGHT OWL back as the caller of the check. After a call by EARLY BIRD that is a new
    // caller, after one by NIGHT OWL it is the same call again.
    f.add_file("DOOR.SYS", door_of());
    // As a run leaves it on the disk; in memory a lock keeps no file.
    f.add_file("zorva.lck", "");
  };
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> prepare;
    LocalTime now;
    // The check's own words for what the run's failures follow from; empty when
    // its problems are the run's standard-error lines.
    std::string own;
  } cases[] = {
      {"the board's first day", [](MemoryFileSystem&) {}, kJuly14, ""},
      {"another call of the day",
       [&](MemoryFileSystem& f) { call(f, "EARLY BIRD", kJuly14); }, kJuly14, ""},
      {"a new day", [&](MemoryFileSystem& f) { call(f, "EARLY BIRD", kJuly14); },
       kJuly15, ""},
      {"a clock behind the day recorded",
       [&](MemoryFileSystem& f) { call(f, "EARLY BIRD", kJuly15); }, kJuly14, ""},
      {"a caller screened out",
       [&](MemoryFileSystem& f) {
         f.add_file("DOOR.SYS", door_of({{10, "NEW USER"}}));
       },
       kJuly15, ""},
      {"a repeat of the last call",
       [&](MemoryFileSystem& f) { call(f, "NIGHT OWL", kJuly14); }, kJuly14, ""},
      {"history and the last callers on, a new day",
       [&](MemoryFileSystem& f) {
         // The configuration has to be in place before the earlier call, so that this call already
         // keeps the files that the added items ask for.
         f.add_file("board.cfg", history);
         call(f, "EARLY BIRD", kJuly14);
       },
       kJuly15, ""},
      {"the copies of item 28 on, a new day",
       [&](MemoryFileSystem& f) {
         f.add_file("board.cfg", history + lines({"ANS HTM"}));
         call(f, "EARLY BIRD", kJuly14);
       },
       kJuly15, ""},
      {"the last callers on, the same day",
       [&](MemoryFileSystem& f) {
         f.add_file("board.cfg", config_with_last_callers("DOOR.SYS"));
         call(f, "EARLY BIRD", kJuly14);
       },
       kJuly14, ""},
      {"today's bulletin over today's log",
       [](MemoryFileSystem& f) {
         std::string config = config_text("DOOR.SYS");
         // 9 is the length of "TODAY.TXT"; the new name may be longer, as the string grows to hold
         // it.
         f.add_file("board.cfg",
                    config.replace(config.find("TODAY.TXT"), 9, "LASTCALL.DAT"));
       },
       kJuly14, ""},
      {"yesterday's bulletin over date.dat",
       [](MemoryFileSystem& f) {
         std::string config = config_text("DOOR.SYS");
         f.add_file("board.cfg",
                    config.replace(config.find("YESTERDY.TXT"), 12, "date.dat"));
       },
       kJuly14, ""},
      {"a read-only log",
       [&](MemoryFileSystem& f) {
         call(f, "EARLY BIRD", kJuly14);
         // Set only after the earlier call, which needs to write the log itself. The run under
         // test then meets a log that exists but cannot be replaced.
         f.fail_create("lastcall.dat", denied);
       },
       kJuly14, ""},
      {"a data directory that takes no new file",
       [](MemoryFileSystem& f) { f.deny_directory(""); }, kJuly14,
       "data directory: /home/bbs/zorva: Permission denied; a run can create, replace "
       "or rename none of its files there, nor make its lock's file, zorva.lck, "
       "without which it lists no call"},
      {"a data directory that takes no new file, after a first call",
       [&](MemoryFileSystem& f) {
         call(f, "EARLY BIRD", kJuly14);
         // The earlier call has left zorva.lck, so the expected problem lacks the words on making
         // the lock's file that the case before has.
         f.deny_directory("");
       },
       kJuly14,
       "data directory: /home/bbs/zorva: Permission denied; a run can create, replace "
       "or rename none of its files there"},
      {"the lock held by another node's run",
       [](MemoryFileSystem& f) { f.hold_lock(); }, kJuly14,
       "the data directory's lock, /home/bbs/zorva/zorva.lck, is held by another run "
       "now; a run waits up to 30 seconds for it, and lists no call when it is not let "
       "go"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.add_file("board.cfg", config_text("DOOR.SYS"));
    files.add_file("DOOR.SYS", door_of());
    c.prepare(files);
    FixedClock clock;
    clock.time = c.now;

    std::map<std::string, std::string> before;
    for (const auto& path : files.paths()) before[path] = *files.contents(path);
    CaptureTerminal checked;
    check({files, clock, checked}, "board.cfg");
    CaptureTerminal ran;
    // Taken after the check, so that only the run's own operations are searched for replaced
    // files.
    const std::size_t operations = files.operation_names().size();
    run({files, clock, ran}, "board.cfg");

    std::set<std::string> changed;
    for (const auto& path : files.paths()) {
      // `contains` comes first so that indexing `before` cannot add an empty entry for a new path,
      // which the loop over `before` further down would then go through.
      if (!before.contains(path) || before[path] != *files.contents(path))
        changed.insert(std::string(MemoryFileSystem::kRootPath) + "/" + path);
    }
    // A file replaced by the same bytes was written all the same.
    const std::vector<std::string>& names = files.operation_names();
    for (std::size_t i = operations; i < names.size(); ++i) {
      if (names[i].starts_with("rename over "))
        changed.insert(std::string(MemoryFileSystem::kRootPath) + "/" +
                       names[i].substr(std::string("rename over ").size()));
    }
    // Catches files that the run removed or renamed away, which the loop over the paths now
    // present cannot see.
    for (const auto& [path, contents] : before) {
      if (!files.contents(path))
        changed.insert(std::string(MemoryFileSystem::kRootPath) + "/" + path);
    }
    // A lock taken makes its file on the disk; in memory it keeps none (nor is it
    // refused in a directory that takes no new file).
    if (!before.contains("zorva.lck") && c.own.empty())
      changed.insert(std::string(MemoryFileSystem::kRootPath) + "/zorva.lck");
    EXPECT_EQ(files_told(checked.out), changed) << checked.out;
    std::vector<std::string> failures;
    for (const std::string& line : lines_of(ran.error)) {
      if (!line.empty()) failures.push_back(line.substr(std::string("zorva: ").size()));
    }
    if (!c.own.empty()) failures = {c.own};
    // Compared as lists, so the check must tell its problems in the order in which the run reports
    // its failures.
    EXPECT_EQ(problems_told(checked.out), failures) << checked.out;
  }
}

}  // namespace
}  // namespace zorva
