// Runs killed after each of their changes to the files in turn: the next run must
// find every call of today's and yesterday's log and leave no unfinished file.
#include <gtest/gtest.h>

#include <map>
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

// A board in the middle of 07-14-1995: two calls today, one the day before.
void fill_board(MemoryFileSystem& files) {
  files.add_file("board.cfg", config_text("DOOR.SYS"));
  files.add_file("date.dat", "07-14-1995\r\n");
  files.add_file("last2.dat", "OLDER\r\n14:02\r\n");
  files.add_file("lastcall.dat", log_line("OLDER") + log_line("OLDEST"));
  files.add_file("yestcall.dat", log_line("THE DAY BEFORE"));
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

struct Scenario {
  const char* what;
  LocalTime day;              // of the killed run and the one after it
  std::string killed_caller;  // door line 10 of the killed run
  bool new_day;               // the killed run is the first of a new day
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.what; }

class RunInterruptionTest : public testing::TestWithParam<Scenario> {
 protected:
  ExitStatus call(MemoryFileSystem& files, const std::string& name,
                  const std::string& node) {
    files.add_file("DOOR.SYS", door_of({{10, name}, {4, node}}));
    clock_.time = GetParam().day;
    CaptureTerminal terminal;
    return run({files, clock_, terminal}, "board.cfg");
  }

  // Checks the board after the killed run, stopped after `changes` changes, and
  // one whole run after it.
  void expect_nothing_lost(int changes) {
    const Scenario& s = GetParam();
    MemoryFileSystem files;
    fill_board(files);
    files.stop_after(changes);
    call(files, s.killed_caller, "3");
    files.restart();
    ASSERT_EQ(call(files, "NEXT", "3"), ExitStatus::kDone)
        << "stopped after " << changes;

    for (const auto& path : files.paths()) {
      EXPECT_FALSE(path.ends_with(".zorva-new"))
          << "stopped after " << changes << ": " << path;
    }
    const std::string today = files.contents("lastcall.dat").value_or("");
    const std::string yesterday = files.contents("yestcall.dat").value_or("");
    // A run killed after recording the new day but before its rename leaves
    // yesterday's calls in today's log.
    const std::string older_log = s.new_day ? yesterday + today : today;
    for (const char* name : {"OLDER", "OLDEST"}) {
      EXPECT_EQ(calls_by(older_log, name), 1)
          << "stopped after " << changes << ": " << name;
    }
    EXPECT_EQ(calls_by(today, "NEXT", "3"), 1) << "stopped after " << changes;
    EXPECT_LE(calls_by(today, s.killed_caller, "3"), 1) << "stopped after " << changes;
    if (!s.new_day) {
      EXPECT_EQ(yesterday, log_line("THE DAY BEFORE")) << "stopped after " << changes;
    }
    EXPECT_TRUE(today.starts_with(log_line("NEXT", "3")))
        << "stopped after " << changes;
  }

  FixedClock clock_;
};

TEST_P(RunInterruptionTest, TheNextRunLosesNoCall) {
  MemoryFileSystem whole;
  fill_board(whole);
  call(whole, GetParam().killed_caller, "3");
  const int changes = whole.changes();
  ASSERT_GT(changes, 0);
  for (int stop = 0; stop <= changes; ++stop) expect_nothing_lost(stop);
}

INSTANTIATE_TEST_SUITE_P(
    , RunInterruptionTest,
    testing::Values(Scenario{"ListedCall", kJuly14, "KILLED", false},
                    Scenario{"FirstCallOfANewDay", kJuly15, "KILLED", true},
                    Scenario{"ScreenedOutFirstCallOfANewDay", kJuly15, "THE SYSOP",
                             true}),
    [](const testing::TestParamInfo<Scenario>& param) { return param.param.what; });

}  // namespace
}  // namespace zorva
