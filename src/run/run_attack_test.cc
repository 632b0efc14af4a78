// Whole runs attacked in every place (a listed call, the first call of a day, one
// left out, the new day's run for no call): killed or cut off by a power cut after
// each of their changes to the files in turn, and made to meet a failure in each of
// their operations in turn. No call of a finished run may be lost, yesterday's log
// never, and the next run must find the board in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_platform.h"
#include "run/run.h"
#include "run/test_board.h"

namespace zorva {
namespace {

using test_board::config_text;
using test_board::door_of;

constexpr LocalTime kJuly14 = local_time(1995, 7, 14, 16);
constexpr LocalTime kJuly15 = local_time(1995, 7, 15, 16);

// A log line of `name` on node 2 or 3, as zorva writes it for the test board's
// callers at 16:00.
std::string log_line(const std::string& name, const std::string& node = "2") {
  return name + std::string(17 - name.size(), ' ') +
         "LAKESIDE            14:02  16:00  38400  127   " + node + "  Member\r\n";
}

const std::string kTodaysLog = log_line("OLDER") + log_line("OLDEST");
const std::string kYesterdaysLog = log_line("THE DAY BEFORE");

// A board in the middle of 07-14-1995: two calls today, one the day before.
void fill_board(MemoryFileSystem& files) {
  files.add_file("board.cfg", config_text("DOOR.SYS"));
  files.add_file("date.dat", "07-14-1995\r\n");
  files.add_file("last2.dat", "OLDER\r\n14:02\r\n");
  files.add_file("lastcall.dat", kTodaysLog);
  files.add_file("yestcall.dat", kYesterdaysLog);
  files.add_file("TODAY.TXT", "today's bulletin\r\n");
  files.add_file("YESTERDY.TXT", "yesterday's bulletin\r\n");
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

struct Scenario {
  const char* what;
  LocalTime day;         // of the attacked run and the one after it
  std::string caller;    // door line 10 of the attacked run, on node 3
  bool listed;           // the attacked run lists its caller
  bool new_day = false;  // the attacked run is `zorva --new-day`, for no call
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.what; }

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
  // power was cut after it.
  void expect_in_order(const MemoryFileSystem& files, const std::string& what,
                       bool finished, bool power_cut = false) {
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
    // Files are replaced, never torn. A power cut may empty those never synced:
    // the bulletins and the node's file, which the next runs write again.
    std::vector<std::string> whole = {"date.dat"};
    if (!power_cut)
      whole.insert(whole.end(), {"TODAY.TXT", "YESTERDY.TXT", "last3.dat"});
    for (const std::string& path : whole) {
      const std::optional<std::string> file = files.contents(path);
      if (file) {
        EXPECT_TRUE(file->ends_with("\r\n")) << path << ": " << *file;
      }
    }
  }

  // Runs the next call, by NEXT on node 3, and checks that it finds the board in
  // order and lists its caller.
  void expect_next_run_in_order(MemoryFileSystem& files, const std::string& what,
                                bool finished, bool power_cut = false) {
    files.restart();
    Outcome next = call(files, "NEXT");
    EXPECT_EQ(next.status, ExitStatus::kDone) << what << ": " << next.error;
    expect_in_order(files, what + ", then the next run", finished, power_cut);
    EXPECT_TRUE(
        files.contents("lastcall.dat").value_or("").starts_with(log_line("NEXT", "3")))
        << what;
    EXPECT_EQ(files.contents("date.dat"), date_text(GetParam().day) + "\r\n") << what;
    for (const auto& path : files.paths()) {
      EXPECT_FALSE((path.find(".zorva-new") != std::string::npos))
          << what << ": " << path;
    }
    // What the next run reported is on the disk, from whatever it found.
    files.power_cut();
    expect_in_order(files, what + ", then the next run and a power cut", finished,
                    true);
    EXPECT_EQ(calls_by(files.contents("lastcall.dat").value_or(""), "NEXT", "3"), 1)
        << what;
  }

  FixedClock clock_;
};

TEST_P(RunAttackTest, AKillOrAPowerCutAfterAnyChangeLosesNoCall) {
  MemoryFileSystem whole;
  fill_board(whole);
  attacked_run(whole);
  const int changes = whole.changes();
  ASSERT_GT(changes, 0);
  for (int stop = 0; stop <= changes; ++stop) {
    for (bool power_cut : {false, true}) {
      const std::string what = std::string(power_cut ? "power cut" : "killed") +
                               " after " + std::to_string(stop) + " changes";
      MemoryFileSystem files;
      fill_board(files);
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
  fill_board(healthy);
  ASSERT_EQ(attacked_run(healthy).status, ExitStatus::kDone);
  const std::vector<std::string> operations = healthy.operation_names();
  for (std::size_t failing = 0; failing < operations.size(); ++failing) {
    const std::string what =
        "failing operation " + std::to_string(failing) + ": " + operations[failing];
    MemoryFileSystem files;
    fill_board(files);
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
    expect_in_order(files, what, false);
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
      expect_in_order(files, what + ", then the same call again", false);
    }
    expect_next_run_in_order(files, what, false);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , RunAttackTest,
    testing::Values(Scenario{"ListedCall", kJuly14, "LISTED", true},
                    Scenario{"FirstCallOfANewDay", kJuly15, "FIRST", true},
                    Scenario{"ScreenedOutFirstCallOfANewDay", kJuly15, "THE SYSOP",
                             false},
                    Scenario{"NewDayRun", kJuly15, "", false, true}),
    [](const testing::TestParamInfo<Scenario>& param) { return param.param.what; });

}  // namespace
}  // namespace zorva
