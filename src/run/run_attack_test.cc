// Whole runs attacked in every place (a listed call, the first call of a day, one
// left out, the new day's run for no call): killed or cut off by a power cut after
// each of their changes to the files in turn, made to meet a failure in each of
// their operations in turn, and refused each of the blocks of memory they ask for
// in turn. No call of a finished run may be lost, yesterday's log never, and the next
// run must find the board in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_blocks.h"
#include "platform/test_platform.h"
#include "render/rendering.h"
#include "run/run.h"
#include "run/test_board.h"

namespace zorva {
namespace {

using test_board::config_text;
using test_board::config_with_last_callers;
using test_board::door_of;

constexpr LocalTime kJuly14 = local_time(1995, 7, 14, 16);
constexpr LocalTime kJuly15 = local_time(1995, 7, 15, 16);

// A log line of `name` on `node`, as zorva writes it for the test board's callers
// at 16:00.
std::string log_line(const std::string& name, const std::string& node = "2") {
  return test_board::log_line({.name = name, .off = "16:00", .node = node});
}

const std::string kTodaysLog = log_line("OLDER") + log_line("OLDEST");
const std::string kYesterdaysLog = log_line("THE DAY BEFORE");

// The line of callers.dat for a call on `date` that log_line() shows.
std::string kept_line(const std::string& date, const std::string& name,
                      const std::string& node = "2") {
  return date + " " + log_line(name, node);
}

// The last callers of a board that keeps them: its three calls, and one of a
// quiet week before, which no log holds any longer.
const std::string kLastCallers =
    kept_line("07-14-1995", "OLDER") + kept_line("07-14-1995", "OLDEST") +
    kept_line("07-13-1995", "THE DAY BEFORE") + kept_line("07-06-1995", "LONG AGO");

const std::string kOldestKept = log_line("OLDEST KEPT");

struct Scenario {
  const char* what;
  LocalTime day;         // of the attacked run and the one after it
  std::string caller;    // door line 10 of the attacked run, on node 3
  bool listed;           // the attacked run lists its caller
  bool last_callers;     // the board keeps a "Last Callers" bulletin
  int history_days = 0;  // item 27: days kept in "history"
  bool links = true;     // the file system has links (else it copies)
  bool new_day = false;  // the attacked run is `zorva --new-day`, for no call
  bool copies = false;   // item 28 keeps the ANSI and HTML copies of each bulletin
};

// The copies of each bulletin, and what stands in them before the attacked run.
const struct {
  const char* bulletin;
  const char* before;  // what the bulletin holds before the attacked run
  const char* ansi;
  const char* html;
} kCopies[] = {
    {"TODAY.TXT", "today's bulletin\r\n", "TODAY.ANS", "TODAY.HTM"},
    {"YESTERDY.TXT", "yesterday's bulletin\r\n", "YESTERDY.ANS", "YESTERDY.HTM"},
    {"CALLERS.TXT", "last callers' bulletin\r\n", "CALLERS.ANS", "CALLERS.HTM"}};
const std::string kOldCopy = "an old copy\r\n";

// The copy of `bulletin` that zorva-view makes: the ANSI form with the macros left
// out, blinking steady and a SAUCE record dated `day`, or the web page.
std::string rendered(const std::string& name, const std::string& bulletin, bool ansi,
                     const LocalTime& day) {
  std::string out;
  Rendering rendering(ansi ? ansi_copy_options(name, day) : html_copy_options(name),
                      out);
  rendering.feed(bulletin);
  rendering.finish();
  return out;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.what; }

// A board in the middle of 07-14-1995: two calls today, one the day before; with
// `last_callers`, a "Last Callers" bulletin of up to 10 as well; with days kept in
// history, 07-12 and 07-13 kept there.
void fill_board(MemoryFileSystem& files, const Scenario& scenario) {
  std::string config;
  if (scenario.last_callers) {
    config = config_with_last_callers("DOOR.SYS");
    files.add_file("callers.dat", kLastCallers);
    files.add_file("CALLERS.TXT", "last callers' bulletin\r\n");
  } else {
    config = config_text("DOOR.SYS");
    if (scenario.history_days > 0) config += test_board::lines({"", ""});
  }
  if (scenario.history_days > 0) {
    config += test_board::lines({std::to_string(scenario.history_days)});
    files.add_file("history/19950712.dat", kOldestKept);
    files.add_file("history/19950713.dat", kYesterdaysLog);
  }
  files.add_file("board.cfg", config);
  if (!scenario.links) files.refuse_links();
  files.add_file("date.dat", "07-14-1995\r\n");
  files.add_file("last2.dat", "OLDER\r\n14:02\r\n");
  files.add_file("lastcall.dat", kTodaysLog);
  files.add_file("yestcall.dat", kYesterdaysLog);
  files.add_file("TODAY.TXT", "today's bulletin\r\n");
  files.add_file("YESTERDY.TXT", "yesterday's bulletin\r\n");
  if (scenario.copies) {
    if (scenario.history_days == 0) {
      config += test_board::lines(scenario.last_callers
                                      ? std::vector<std::string>{""}
                                      : std::vector<std::string>{"", "", ""});
    }
    config += test_board::lines({"ANS HTM"});
    files.add_file("board.cfg", config);
    for (const auto& copy : kCopies) {
      if (!scenario.last_callers && copy.bulletin == std::string("CALLERS.TXT"))
        continue;
      files.add_file(copy.ansi, kOldCopy);
      files.add_file(copy.html, kOldCopy);
    }
  }
}

// How many lines of `log` are calls by `name` on `node`.
int calls_by(const std::string& log, const std::string& name,
             const std::string& node = "2") {
  const std::string line = log_line(name, node);
  int count = 0;
  for (std::size_t at = 0; (at = log.find(line, at)) != std::string::npos; ++at) {
    if (at == 0 || log[at - 1] == '\n') ++count;
  }
  return count;
}

// How many lines of standard error `error` holds.
int lines_of(const std::string& error) {
  return static_cast<int>(std::count(error.begin(), error.end(), '\n'));
}

class RunAttackTest : public testing::TestWithParam<Scenario> {
 protected:
  struct Outcome {
    ExitStatus status;
    std::string error;  // standard error
  };

  Outcome call(MemoryFileSystem& files, const std::string& name) {
    files.add_file("DOOR.SYS", door_of({{10, name}, {4, "3"}}));
    clock_.time = GetParam().day;
    CaptureTerminal terminal;
    ExitStatus status = run({files, clock_, terminal}, "board.cfg");
    return {status, terminal.error};
  }

  // The run under attack: the call of GetParam().caller, or the new day's run.
  Outcome attacked_run(MemoryFileSystem& files) {
    if (!GetParam().new_day) return call(files, GetParam().caller);
    clock_.time = GetParam().day;
    CaptureTerminal terminal;
    ExitStatus status = run_new_day({files, clock_, terminal}, "board.cfg");
    return {status, terminal.error};
  }

  // The invariants of the board after an attacked run, `what` telling which.
  // `finished` says that the attacked run reached its end, `power_cut` that the
  // power was cut after it, `failed` that an operation was made to fail (a day
  // that could not be kept is then still turned).
  void expect_in_order(const MemoryFileSystem& files, const std::string& what,
                       bool finished, bool power_cut = false, bool failed = false) {
    const Scenario& s = GetParam();
    SCOPED_TRACE(what);
    const std::string today = files.contents("lastcall.dat").value_or("");
    const std::string yesterday = files.contents("yestcall.dat").value_or("");
    // Every call of a finished run is in one log or the other, once.
    for (const char* name : {"OLDER", "OLDEST"}) {
      EXPECT_EQ(calls_by(today + yesterday, name), 1) << name;
    }
    const int attacked = calls_by(today, s.caller, "3");
    EXPECT_LE(attacked, 1);
    if (finished && s.listed) {
      EXPECT_EQ(attacked, 1);
    }
    // Yesterday's log is the day before's until 07-14's calls take its place
    // (with the attacked call, when that run could not start the new day).
    if (s.day == kJuly14 || calls_by(today, "OLDER") == 1) {
      EXPECT_EQ(yesterday, kYesterdaysLog);
    } else {
      EXPECT_TRUE(yesterday.ends_with(kTodaysLog)) << yesterday;
    }
    if (s.history_days > 0) expect_history_in_order(files, finished, power_cut, failed);
    // Files are replaced, never torn. A power cut may empty those never synced:
    // today's bulletin and the node's file, which the next run writes again.
    // Yesterday's bulletin, written once a day, is synced.
    std::vector<std::string> whole = {"date.dat", "YESTERDY.TXT"};
    if (!power_cut) whole.insert(whole.end(), {"TODAY.TXT", "last3.dat"});
    for (const std::string& path : whole) {
      const std::optional<std::string> file = files.contents(path);
      if (file) {
        EXPECT_TRUE(file->ends_with("\r\n")) << path << ": " << *file;
      }
    }
    expect_last_callers_in_order(files, finished, power_cut);
    expect_copies_in_order(files, finished, power_cut, failed);
  }

  // Each copy is its old self or whole, yesterday's even after a power cut (they
  // are synced), and its old self beside a bulletin that was not written; once the
  // attacked run has finished untroubled, each copy of a bulletin it wrote is what
  // zorva-view makes of that bulletin. A board without copies has none.
  void expect_copies_in_order(const MemoryFileSystem& files, bool finished,
                              bool power_cut, bool failed) {
    const Scenario& s = GetParam();
    for (const auto& copy : kCopies) {
      const bool yesterday = copy.bulletin == std::string("YESTERDY.TXT");
      const std::optional<std::string> bulletin = files.contents(copy.bulletin);
      for (bool ansi : {true, false}) {
        const char* path = ansi ? copy.ansi : copy.html;
        const std::optional<std::string> kept = files.contents(path);
        if (!s.copies) {
          EXPECT_EQ(kept, std::nullopt) << path;
          continue;
        }
        if (!bulletin) continue;
        ASSERT_TRUE(kept.has_value()) << path;
        if (power_cut && !yesterday) continue;
        if (*bulletin == copy.before) {
          EXPECT_EQ(*kept, kOldCopy) << path;
        } else if (*kept != kOldCopy) {
          EXPECT_TRUE(ansi ? kept->starts_with("\x1b[2J\x1b[H") &&
                                 kept->ends_with("IBM VGA" + std::string(15, '\0'))
                           : kept->starts_with("<!DOCTYPE html>") &&
                                 kept->ends_with("</html>\n"))
              << path << ": " << *kept;
        }
        if (finished && !failed && !power_cut && *bulletin != copy.before) {
          EXPECT_EQ(kept, rendered(copy.bulletin, *bulletin, ansi, s.day)) << path;
        }
      }
    }
  }

  // After the next run, untroubled: today's copies and those of the Last Callers
  // bulletin are what zorva-view makes of the bulletins beside them.
  void expect_copies_current(const MemoryFileSystem& files, const std::string& what) {
    if (!GetParam().copies) return;
    for (const auto& copy : kCopies) {
      if (copy.bulletin == std::string("YESTERDY.TXT")) continue;
      const std::optional<std::string> bulletin = files.contents(copy.bulletin);
      if (!bulletin || *bulletin == copy.before) continue;
      EXPECT_EQ(files.contents(copy.ansi),
                rendered(copy.bulletin, *bulletin, true, GetParam().day))
          << what << ": " << copy.ansi;
      EXPECT_EQ(files.contents(copy.html),
                rendered(copy.bulletin, *bulletin, false, GetParam().day))
          << what << ": " << copy.html;
    }
  }

  // The attacked run's call as callers.dat keeps it, and the next run's.
  std::string attacked_kept() const {
    return kept_line(date_text(GetParam().day), GetParam().caller, "3");
  }
  std::string next_kept() const {
    return kept_line(date_text(GetParam().day), "NEXT", "3");
  }

  // callers.dat is old or new, never torn, and loses no call: the next run's call,
  // perhaps, then the attacked run's, perhaps, then every call it held before. The
  // Last Callers bulletin is as it was or whole. A board that keeps none has
  // neither.
  void expect_last_callers_in_order(const MemoryFileSystem& files, bool finished,
                                    bool power_cut) {
    const Scenario& s = GetParam();
    const std::optional<std::string> callers = files.contents("callers.dat");
    const std::optional<std::string> bulletin = files.contents("CALLERS.TXT");
    if (!s.last_callers) {
      EXPECT_EQ(callers, std::nullopt);
      EXPECT_EQ(bulletin, std::nullopt);
      return;
    }
    ASSERT_TRUE(callers.has_value());
    std::string_view rest = *callers;
    if (rest.starts_with(next_kept())) rest.remove_prefix(next_kept().size());
    const bool attacked = rest.starts_with(attacked_kept());
    if (attacked) rest.remove_prefix(attacked_kept().size());
    EXPECT_EQ(rest, kLastCallers) << *callers;
    if (finished && s.listed) {
      EXPECT_TRUE(attacked) << *callers;
    }
    if (!s.listed) {
      EXPECT_FALSE(attacked) << *callers;
    }
    if (!power_cut && bulletin != "last callers' bulletin\r\n") {
      ASSERT_TRUE(bulletin.has_value());
      EXPECT_TRUE(bulletin->starts_with("@CLS@\r\n") &&
                  bulletin->ends_with("\r\n@X0B\r\n"))
          << *bulletin;
    }
  }

  // A day kept in history is old or whole, never lost: 07-13 stays, 07-12 stays
  // whole until the rollover removes it, and 07-14 is there whole once
  // yesterday's log holds it, unless a failure kept it from being kept.
  void expect_history_in_order(const MemoryFileSystem& files, bool finished,
                               bool power_cut, bool failed) {
    const std::string yesterday = files.contents("yestcall.dat").value_or("");
    const std::optional<std::string> kept = files.contents("history/19950714.dat");
    EXPECT_EQ(files.contents("history/19950713.dat"), kYesterdaysLog);
    const std::optional<std::string> oldest = files.contents("history/19950712.dat");
    if (oldest) {
      EXPECT_EQ(*oldest, kOldestKept);
    }
    if (kept) {
      EXPECT_TRUE(kept->ends_with(kTodaysLog)) << *kept;
      EXPECT_LE(calls_by(*kept, "NEXT", "3") + calls_by(*kept, GetParam().caller, "3"),
                1)
          << *kept;
    }
    const bool turned = yesterday != kYesterdaysLog;
    if (turned && !failed) {
      EXPECT_EQ(kept, yesterday);
    }
    // A removal is not synced: a power cut may bring the oldest day back, for the
    // next rollover to remove.
    if (finished) {
      EXPECT_EQ(kept, kTodaysLog);
      if (!power_cut) {
        EXPECT_EQ(oldest, std::nullopt);
      }
    }
    for (const auto& path : files.paths()) {
      EXPECT_FALSE(path.starts_with("history/") && path != "history/19950712.dat" &&
                   path != "history/19950713.dat" && path != "history/19950714.dat" &&
                   path != "history/19950714.dat.zorva-new")
          << path;
    }
  }

  // Runs the next call, by NEXT on node 3, and checks that it finds the board in
  // order and lists its caller.
  void expect_next_run_in_order(MemoryFileSystem& files, const std::string& what,
                                bool finished, bool power_cut = false,
                                bool failed = false) {
    files.restart();
    const std::string callers_before = files.contents("callers.dat").value_or("");
    Outcome next = call(files, "NEXT");
    EXPECT_EQ(next.status, ExitStatus::kDone) << what << ": " << next.error;
    expect_in_order(files, what + ", then the next run", finished, power_cut, failed);
    EXPECT_TRUE(
        files.contents("lastcall.dat").value_or("").starts_with(log_line("NEXT", "3")))
        << what;
    EXPECT_EQ(files.contents("date.dat"), date_text(GetParam().day) + "\r\n") << what;
    expect_copies_current(files, what + ", then the next run");
    // The next run puts its call first among the last callers, before all the
    // attacked run left there, and the bulletin lists it.
    if (GetParam().last_callers) {
      EXPECT_EQ(files.contents("callers.dat"), next_kept() + callers_before) << what;
      EXPECT_NE(files.contents("CALLERS.TXT")
                    .value_or("")
                    .find("@X0B\r\nNEXT" + std::string(13, ' ')),
                std::string::npos)
          << what;
    }
    // A copy into the history folder cut short is left for the next rollover,
    // which removes it (a run that starts no new day does not look there).
    for (const auto& path : files.paths()) {
      EXPECT_FALSE(path.find(".zorva-new") != std::string::npos &&
                   !path.starts_with("history/"))
          << what << ": " << path;
    }
    // What the next run reported is on the disk, from whatever it found.
    files.power_cut();
    expect_in_order(files, what + ", then the next run and a power cut", finished, true,
                    failed);
    EXPECT_EQ(calls_by(files.contents("lastcall.dat").value_or(""), "NEXT", "3"), 1)
        << what;
    if (GetParam().last_callers) {
      EXPECT_EQ(files.contents("callers.dat"), next_kept() + callers_before) << what;
    }
  }

  FixedClock clock_;
};

TEST_P(RunAttackTest, AKillOrAPowerCutAfterAnyChangeLosesNoCall) {
  MemoryFileSystem whole;
  fill_board(whole, GetParam());
  attacked_run(whole);
  const int changes = whole.changes();
  ASSERT_GT(changes, 0);
  for (int stop = 0; stop <= changes; ++stop) {
    for (bool power_cut : {false, true}) {
      const std::string what = std::string(power_cut ? "power cut" : "killed") +
                               " after " + std::to_string(stop) + " changes";
      MemoryFileSystem files;
      fill_board(files, GetParam());
      files.stop_after(stop);
      attacked_run(files);
      if (power_cut) files.power_cut();
      expect_in_order(files, what, stop == changes, power_cut);
      expect_next_run_in_order(files, what, stop == changes, power_cut);
    }
  }
}

TEST_P(RunAttackTest, AFailureInAnyOperationIsReportedAndHarmsNothing) {
  MemoryFileSystem healthy;
  fill_board(healthy, GetParam());
  ASSERT_EQ(attacked_run(healthy).status, ExitStatus::kDone);
  const std::vector<std::string> operations = healthy.operation_names();
  for (std::size_t failing = 0; failing < operations.size(); ++failing) {
    const std::string what =
        "failing operation " + std::to_string(failing) + ": " + operations[failing];
    MemoryFileSystem files;
    fill_board(files, GetParam());
    files.fail_operation(static_cast<int>(failing),
                         {ErrorCode::kIoError, "Input/output error"});
    Outcome failed = attacked_run(files);
    // Before the banner only the configuration and the door file are read.
    const bool setup = !operations[failing].starts_with("locate ") &&
                       (operations[failing].ends_with("board.cfg") ||
                        operations[failing].ends_with("DOOR.SYS"));
    EXPECT_EQ(failed.status, setup ? ExitStatus::kUsage : ExitStatus::kStepFailed)
        << what;
    EXPECT_EQ(lines_of(failed.error), 1) << what << ":\n" << failed.error;
    EXPECT_NE(failed.error.find(": Input/output error"), std::string::npos)
        << what << ": " << failed.error;
    // A failed step leaves no unfinished file behind.
    for (const auto& path : files.paths()) {
      EXPECT_FALSE((path.find(".zorva-new") != std::string::npos))
          << what << ": " << path;
    }
    expect_in_order(files, what, false, false, true);
    // The board runs the same call again once the fault is mended: it is listed
    // unless its line reached the log, which the node's file then records. (Only
    // a failed write of that file leaves a recorded call to be listed again.)
    const std::string& operation = operations[failing];
    if (operation.find("last3.dat") == std::string::npos ||
        operation.starts_with("open last3.dat") ||
        operation.starts_with("read last3.dat")) {
      files.restart();
      Outcome again = attacked_run(files);
      EXPECT_EQ(again.status, ExitStatus::kDone) << what << ": " << again.error;
      const std::string logs = files.contents("lastcall.dat").value_or("") +
                               files.contents("yestcall.dat").value_or("");
      EXPECT_EQ(calls_by(logs, GetParam().caller, "3"), GetParam().listed ? 1 : 0)
          << what << ", then the same call again";
      expect_in_order(files, what + ", then the same call again", false, false, true);
    }
    expect_next_run_in_order(files, what, false, false, true);
  }
}

TEST_P(RunAttackTest, ABlockThatCannotBeHadIsReportedAndHarmsNothing) {
  MemoryFileSystem healthy;
  fill_board(healthy, GetParam());
  test_blocks::refuse(-1);
  ASSERT_EQ(attacked_run(healthy).status, ExitStatus::kDone);
  const long asked = test_blocks::asked();
  ASSERT_GT(asked, 0);
  for (long refused = 0; refused < asked; ++refused) {
    const std::string what = "block " + std::to_string(refused) + " refused";
    MemoryFileSystem files;
    fill_board(files, GetParam());
    test_blocks::refuse(refused);
    Outcome outcome = attacked_run(files);
    test_blocks::refuse(-1);
    if (outcome.status == ExitStatus::kDone) {
      // A writer without its buffer writes the same bytes, each write at once.
      for (const std::string& path : healthy.paths()) {
        EXPECT_EQ(files.contents(path), healthy.contents(path)) << what << ": " << path;
      }
      EXPECT_EQ(files.paths(), healthy.paths()) << what;
    } else {
      EXPECT_EQ(lines_of(outcome.error), 1) << what << ":\n" << outcome.error;
      EXPECT_NE(outcome.error.find("out of memory"), std::string::npos)
          << what << ": " << outcome.error;
    }
    expect_in_order(files, what, false);
    expect_next_run_in_order(files, what, false);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , RunAttackTest,
    testing::Values(
        Scenario{"ListedCall", kJuly14, "LISTED", true, false},
        Scenario{"FirstCallOfANewDay", kJuly15, "FIRST", true, false},
        Scenario{"ScreenedOutFirstCallOfANewDay", kJuly15, "THE SYSOP", false, false},
        Scenario{"ListedCallKeptAmongTheLastCallers", kJuly14, "LISTED", true, true},
        Scenario{"FirstCallOfANewDayKeptAmongTheLastCallers", kJuly15, "FIRST", true,
                 true},
        Scenario{"ScreenedOutFirstCallOfANewDayWithLastCallers", kJuly15, "THE SYSOP",
                 false, true},
        Scenario{"FirstCallOfANewDayKeepingTwoDays", kJuly15, "FIRST", true, true, 2},
        Scenario{"FirstCallOfANewDayKeepingTwoDaysByCopies", kJuly15, "FIRST", true,
                 false, 2, false},
        Scenario{"ScreenedOutFirstCallOfANewDayKeepingTwoDays", kJuly15, "THE SYSOP",
                 false, false, 2},
        Scenario{"NewDayRun", kJuly15, "", false, false, 0, true, true},
        Scenario{"NewDayRunKeepingTwoDays", kJuly15, "", false, true, 2, true, true},
        Scenario{"ListedCallWithCopies", kJuly14, "LISTED", true, true, 0, true, false,
                 true},
        Scenario{"FirstCallOfANewDayWithCopies", kJuly15, "FIRST", true, true, 2, true,
                 false, true},
        Scenario{"ScreenedOutFirstCallOfANewDayWithCopies", kJuly15, "THE SYSOP", false,
                 false, 0, true, false, true},
        Scenario{"NewDayRunWithCopies", kJuly15, "", false, true, 0, true, true, true}),
    [](const testing::TestParamInfo<Scenario>& param) { return param.param.what; });

}  // namespace
}  // namespace zorva
