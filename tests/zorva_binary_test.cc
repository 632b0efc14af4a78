// The zorva binary as a board runs it: a process in the board's directory, with
// the configuration path as its argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_system.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "Configuration file not found.\n"
    "USAGE:  ZORVA.EXE [config file]\n";
const std::string kBanner =
    "ZORVA - Who Called Today? bulletin generator\n"
    "Version 2.0\n";
const std::string kCreating = "Creating necessary data file(s)\n";
const std::string kCopying = "Copying today's data to yesterday's data.\n";
const std::string kOutputting = "Outputting bulletin for Who Called Yesterday?\n";

std::string adding(const std::string& name) {
  return "Adding data for " + name + " to LASTCALL.DAT.\n";
}

// The first run in a directory that holds only the configuration and the door
// information file: no node file, no date file, no log to turn into yesterday's and
// none to write yesterday's bulletin from.
const std::string kFirstRun = kBanner + kCreating + kCreating + kCopying + kCreating +
                              kOutputting + kCreating + adding("NIGHT OWL");

// Absolute, drive letter and all on Windows: the runs start in another directory.
const fs::path kExampleBoard =
    fs::absolute(fs::path(ZORVA_SOURCE_DIR) / "examples/board");

// The command that starts zorva with `arguments`: the binary itself, or the
// emulator that runs a cross-built one (ZORVA_EMULATOR, its words joined by "|").
std::vector<std::string> zorva_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = emulator_words();
  command.push_back(fs::absolute(ZORVA_BINARY).string());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

const char* const kNoFixedClock =
    "this system cannot fix zorva's clock: it needs libfaketime (Debian package "
    "\"libfaketime\"), found when the tests are configured";

struct Outcome {
  int exit_status = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "exit status " << outcome.exit_status << ", stdout "
      << testing::PrintToString(outcome.out) << ", stderr "
      << testing::PrintToString(outcome.err);
}

// What a run that did all its work shows.
Outcome clean(const std::string& out) { return {0, out, ""}; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// `items` as lines of a file, each ended by CR LF.
std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\r\n";
  return text;
}

// The lines of a file whose every line ends in CR LF, without their line ends.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "no CR LF after the last line of "
                    << testing::PrintToString(text);
      end = text.size();
    }
    found.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return found;
}

// The name on a log line, without the blanks that pad it to its column.
std::string logged_name(const std::string& line) {
  std::string name = line.substr(0, 17);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// A call by a caller of the example board: of LAKESIDE at 38400 bps, on the 127th
// call, at level 20 (Member); who, on which node and at what time set apart.
struct Call {
  std::string name;  // door line 10
  std::string node;  // door line 4
  std::string on;    // door line 44, the time of the call
};

const Call kNightOwl{.name = "NIGHT OWL", .node = "2", .on = "14:02"};

// The example board's door information file for `call`.
std::string door_text(const Call& call) {
  std::vector<std::string> door = split_lines(read_file(kExampleBoard / "DOOR.SYS"));
  if (door.size() != 52) {
    ADD_FAILURE() << "the example DOOR.SYS holds " << door.size() << " lines";
    door.resize(52);
  }
  door[4 - 1] = call.node;
  door[10 - 1] = call.name;
  door[44 - 1] = call.on;
  return lines(door);
}

// The log line of `call`, ended at `off` ("hh:mm").
std::string log_line(const Call& call, const std::string& off) {
  std::string line(73, ' ');
  auto put = [&line](std::size_t column, const std::string& text) {
    line.replace(column - 1, text.size(), text);
  };
  put(1, call.name);
  put(18, "LAKESIDE");
  put(38, call.on);
  put(45, off);
  put(52, "38400");
  put(59, "127");
  put(66 - call.node.size(), call.node);  // right-aligned, ending in column 65
  put(68, "Member");
  return line + "\r\n";
}

const std::string kHeavyRule = "@X04" + std::string(79, '\xE3');
const std::string kHeadings =
    "Caller           City                On     Off    Speed Call Node Level";
const std::string kRecordsStart = "@X0F" + std::string(79, '\xC4') + "@X0B";

// The bulletin records of the log `log`: its lines in turn, ended by "@X0F" and
// "@X0B" by turns.
std::string records(const std::string& log) {
  std::string text;
  bool odd = true;
  for (const std::string& line : split_lines(log)) {
    text += line + (odd ? "@X0F" : "@X0B") + "\r\n";
    odd = !odd;
  }
  return text;
}

const std::string kFoot =
    lines({"", kHeavyRule,
           std::string(25, ' ') + "@X09Generated by @X81ZORVA@X09 Version 2.0",
           kHeavyRule, "@X0B"});

// Blue Fern's "Who Called Today?" of `date` ("mm-dd") from today's log `log`.
std::string today_bulletin(const std::string& date, const std::string& log) {
  return lines({"@CLS@", kHeavyRule,
                std::string(15, ' ') +
                    "@X0ABlue Fern presents - @X0DWho Called Today? for @X0F" + date,
                kHeavyRule + "@X0C",
                std::string(17, ' ') +
                    "Calls Today:  @X0F@SYSTEMCALLSTODAY@@X0E      @X0CMessages "
                    "Today:  @X0F@MESSAGESTODAY@@X0E",
                "", kHeadings, kRecordsStart}) +
         records(log) + kFoot + "@PAUSE@\r\n";
}

// Blue Fern's "Who Called Yesterday?" of `date` from yesterday's log `log`.
std::string yesterday_bulletin(const std::string& date, const std::string& log) {
  return lines({"@CLS@", kHeavyRule,
                std::string(13, ' ') +
                    "@X0ABlue Fern presents - @X0DWho Called Yesterday? for @X0F" +
                    date,
                kHeavyRule + "@X0E", "", kHeadings, kRecordsStart}) +
         records(log) + kFoot;
}

// `instant` as local time in the strftime() `format`.
std::string local_text(std::time_t instant, const char* format) {
  const std::tm local = local_tm(instant);
  char text[32] = {};
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// What a run between two readings of the real clock may have taken for its time of
// leaving and its date. zorva rounds the time of day to the nearest second, and
// shows the last half second of a day as 24:00.
class ClockWindow {
 public:
  ClockWindow(std::time_t start, std::time_t end) {
    for (std::time_t instant : {start, end + 1}) {
      times_.insert(local_text(instant, "%H:%M"));
      date_files_.insert(local_text(instant, "%m-%d-%Y") + "\r\n");
    }
    if (times_.contains("00:00")) times_.insert("24:00");
  }

  bool holds_time(const std::string& hh_mm) const { return times_.contains(hh_mm); }
  bool holds_date_file(const std::string& text) const {
    return date_files_.contains(text);
  }

 private:
  std::set<std::string> times_;
  std::set<std::string> date_files_;
};

// `names` and the files that a run that took the lock leaves, in byte order.
std::vector<std::string> with_lock_files(std::vector<std::string> names) {
  for (const std::string& name : lock_files()) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// A started process and the files its output goes to.
struct Child {
  ChildProcess process;
  fs::path out;
  fs::path err;
};

class ZorvaBinaryTest : public testing::Test {
 protected:
  void SetUp() override {
    top_ = make_temporary_directory("zorva-binary-");
    ASSERT_FALSE(top_.empty());
    board_ = top_ / "board";
    fs::create_directory(board_);
  }
  void TearDown() override {
    // Windows removes no file that has the read-only attribute.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(top_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add,
                      ignored);
    }
    fs::remove_all(top_, ignored);
  }

  void copy_example_board() {
    for (const char* name : {"zorva.cfg", "DOOR.SYS"}) {
      fs::copy_file(kExampleBoard / name, board_ / name);
    }
  }

  // Starts `command` in the board's directory, its first word looked up on PATH
  // unless it holds a "/", with `environment` added to its environment and its
  // output going to files named after `tag` outside that directory.
  Child start(std::vector<std::string> command, const std::string& tag,
              const std::vector<std::string>& environment = {}) {
    Child child{{}, top_ / (tag + ".out"), top_ / (tag + ".err")};
    child.process = start_child(command, board_, child.out, child.err, environment);
    if (child.process.id < 0) ADD_FAILURE() << "could not start " << tag;
    return child;
  }

  // Waits for `child` to end and gives what it did.
  Outcome finish(const Child& child) {
    if (child.process.id < 0) return {};
    return {wait_child(child.process), read_file(child.out), read_file(child.err)};
  }

  // Runs zorva in the board's directory with `arguments`.
  Outcome run_zorva(const std::vector<std::string>& arguments) {
    return finish(start(zorva_command(arguments), "zorva"));
  }

  // Runs zorva for zorva.cfg with its clock standing at `instant`, local time, by
  // the variables `clock` of fixed_clock().
  Outcome run_zorva_at(const std::vector<std::string>& clock) {
    return finish(start(zorva_command({"zorva.cfg"}), "zorva", clock));
  }

  // Gives each node 1 to `count` of the example board its configuration
  // "node<n>.cfg", which names the door information file "node<n>/DOOR.SYS".
  void set_up_nodes(int count) {
    const std::string example_config = read_file(kExampleBoard / "zorva.cfg");
    const std::string after_door_path =
        example_config.substr(example_config.find("\r\n"));
    for (int node = 1; node <= count; ++node) {
      const std::string n = std::to_string(node);
      fs::create_directory(board_ / ("node" + n));
      write_file(board_ / ("node" + n + ".cfg"),
                 "node" + n + "/DOOR.SYS" + after_door_path);
    }
  }

  void set_door(const Call& call, const fs::path& path = "DOOR.SYS") {
    write_file(board_ / path, door_text(call));
  }

  std::string board_file(const fs::path& path) const {
    if (!fs::exists(board_ / path)) return "(missing)";
    return read_file(board_ / path);
  }

  std::vector<std::string> board_listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board_)) {
      names.push_back(board_text(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every file under the board's directory and what it holds.
  std::map<std::string, std::string> board_snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(board_)) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), board_).string()] = read_file(entry.path());
      }
    }
    return files;
  }

  // The files under the board's directory that an unfinished write left.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& [path, contents] : board_snapshot()) {
      if (path.ends_with(".zorva-new")) found.push_back(path);
    }
    return found;
  }

  // Checks that today's log holds the one line of `call`, ended within `window`,
  // and gives that line.
  std::string expect_logged_alone(const Call& call, const ClockWindow& window) {
    const std::string log = board_file("lastcall.dat");
    if (log.size() != 75) {
      ADD_FAILURE() << "lastcall.dat: " << testing::PrintToString(log);
      return log;
    }
    const std::string off = log.substr(44, 5);
    EXPECT_TRUE(window.holds_time(off)) << off;
    EXPECT_EQ(log, log_line(call, off));
    return log;
  }

  fs::path top_;
  fs::path board_;
};

TEST_F(ZorvaBinaryTest, ExampleBoardRunsToTheEnd) {
  // The argument is looked up as typed, then without regard to case.
  for (const char* argument : {"zorva.cfg", "ZORVA.CFG", "  zorva.cfg"}) {
    SCOPED_TRACE(argument);
    fs::remove_all(board_);
    fs::create_directory(board_);
    copy_example_board();

    const std::time_t start = std::time(nullptr);
    EXPECT_EQ(run_zorva({argument}), clean(kFirstRun));
    const ClockWindow window(start, std::time(nullptr));

    EXPECT_EQ(board_listing(),
              with_lock_files({"DOOR.SYS", "TODAY.TXT", "YESTERDY.TXT", "date.dat",
                               "last2.dat", "lastcall.dat", "zorva.cfg"}));
    const std::string log = expect_logged_alone(kNightOwl, window);
    const std::string date = board_file("date.dat");
    EXPECT_TRUE(window.holds_date_file(date)) << testing::PrintToString(date);
    EXPECT_EQ(board_file("last2.dat"), "NIGHT OWL\r\n14:02\r\n127\r\n");
    EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin(date.substr(0, 5), log));
    // Yesterday's bulletin of the first day has no date and no calls.
    EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("", ""));
  }
}

TEST_F(ZorvaBinaryTest, UnusableSetupPrintsUsageAndWritesNothing) {
  copy_example_board();
  const auto before = board_listing();
  const struct {
    std::vector<std::string> arguments;
    std::string cause;
  } cases[] = {
      {{}, "zorva: no configuration file named on the command line\n"},
      {{"missing.cfg"},
       "zorva: cannot open configuration file: missing.cfg: " + reason_missing_file() +
           "\n"},
      // Two words are one path, blank and all.
      {{"zorva.cfg", "extra"},
       "zorva: cannot open configuration file: zorva.cfg extra: " +
           reason_missing_file() + "\n"},
      {{"."}, "zorva: cannot open configuration file: .: not a regular file\n"},
  };
  for (const auto& c : cases) {
    Outcome outcome = run_zorva(c.arguments);
    EXPECT_EQ(outcome.exit_status, 1) << c.cause;
    EXPECT_EQ(outcome.out, kUsage) << c.cause;
    EXPECT_EQ(outcome.err, c.cause);
  }
  EXPECT_EQ(board_listing(), before);
}

TEST_F(ZorvaBinaryTest, DamagedFilesEndInTheUsageMessage) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
  const std::string huge_line(1 << 20, 'x');
  const std::string example_config = read_file(kExampleBoard / "zorva.cfg");

  const struct {
    const char* what;
    std::string config;
    std::string door;
  } cases[] = {
      {"binary configuration", binary, ""},
      {"NUL bytes only", std::string(70000, '\0'), ""},
      {"unclosed quote", "\"DOOR.SYS\r\nTODAY.TXT\r\n" + huge_line, ""},
      {"1 MB line", huge_line + "\r\n" + example_config, ""},
      {"binary door information file", example_config, binary},
      {"door information file of one 1 MB line", example_config, huge_line},
  };
  for (const auto& c : cases) {
    write_file(board_ / "zorva.cfg", c.config);
    write_file(board_ / "DOOR.SYS", c.door);
    Outcome outcome = run_zorva({"zorva.cfg"});
    EXPECT_EQ(outcome.exit_status, 1) << c.what;
    EXPECT_EQ(outcome.out, kUsage) << c.what;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.what;
    EXPECT_EQ(board_listing(), (std::vector<std::string>{"DOOR.SYS", "zorva.cfg"}))
        << c.what;
  }
}

// Every node of the board runs zorva at the same moment, round after round: the
// lock lets one run at a time at the data files, so no call is lost or listed twice.
TEST_F(ZorvaBinaryTest, EightNodesAtOnceListEveryCallOnce) {
  constexpr int kNodes = 8;
  constexpr int kRounds = 25;
  set_up_nodes(kNodes);

  struct Expected {
    Call call;
    int round;
  };
  std::map<std::string, Expected> calls;  // by the caller's name
  int rollovers = 0;
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<Call> round_calls;
    for (int node = 1; node <= kNodes; ++node) {
      char on[8];
      std::snprintf(on, sizeof on, "%02d:%02d", round, node);
      const std::string n = std::to_string(node);
      Call call{
          .name = "CALLER " + n + "-" + std::to_string(round), .node = n, .on = on};
      set_door(call, "node" + n + "/DOOR.SYS");
      calls[call.name] = {call, round};
      round_calls.push_back(call);
    }
    std::vector<Child> children;
    for (const Call& call : round_calls) {
      children.push_back(
          start(zorva_command({"node" + call.node + ".cfg"}), "node" + call.node));
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Outcome outcome = finish(children[i]);
      const std::string& name = round_calls[i].name;
      EXPECT_EQ(outcome.exit_status, 0) << name;
      EXPECT_EQ(outcome.err, "") << name;
      // Which run of the first round comes first is the lock's choice; after it,
      // only a midnight may add a rollover to a run.
      if (round == 1) {
        EXPECT_TRUE(outcome.out.starts_with(kBanner) &&
                    outcome.out.ends_with(adding(name)))
            << name << ": " << outcome.out;
      } else if (outcome.out == kBanner + kCopying + kOutputting + adding(name)) {
        ++rollovers;
      } else {
        EXPECT_EQ(outcome.out, kBanner + adding(name));
      }
    }
  }
  EXPECT_LE(rollovers, 1);

  // Newest first, over both days when a midnight came between.
  const std::string today_log = board_file("lastcall.dat");
  const std::string yesterday_log =
      fs::exists(board_ / "yestcall.dat") ? board_file("yestcall.dat") : "";
  std::vector<std::string> listed;
  int last_round = kRounds;
  for (const std::string& line : split_lines(today_log + yesterday_log)) {
    const std::string name = logged_name(line);
    listed.push_back(name);
    const auto found = calls.find(name);
    if (found == calls.end() || line.size() != 73) {
      ADD_FAILURE() << "not a line of a call made: " << testing::PrintToString(line);
      continue;
    }
    EXPECT_EQ(line + "\r\n", log_line(found->second.call, line.substr(44, 5)));
    EXPECT_LE(found->second.round, last_round)
        << "listed below an older call: " << line;
    last_round = found->second.round;
  }
  std::vector<std::string> made;
  for (const auto& [name, expected] : calls) made.push_back(name);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, made);

  const std::string date = board_file("date.dat");
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin(date.substr(0, 5), today_log));
  if (yesterday_log.empty()) {
    EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("", ""));
  }
  for (int node = 1; node <= kNodes; ++node) {
    const std::string n = std::to_string(node);
    const Call& last = calls.at("CALLER " + n + "-" + std::to_string(kRounds)).call;
    EXPECT_EQ(board_file("last" + n + ".dat"),
              last.name + "\r\n" + last.on + "\r\n127\r\n");
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// The seed of the killed-nodes test: ZORVA_KILL_SEED when set, to repeat a run
// that failed, otherwise a new one.
unsigned kill_seed() {
  if (const char* seed = std::getenv("ZORVA_KILL_SEED")) {
    return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
  }
  return std::random_device{}();
}

// Eight nodes run zorva at the same moment, round after round over two days under a
// stopped clock, and some runs are killed at a random moment. Whatever a kill
// interrupts, a run that finished and said it listed its caller has its call in
// the logs exactly once, a killed run's call is there at most once, the first day's
// log becomes yesterday's whole, and a clean run on every node at the end leaves
// the bulletin matching the log and no unfinished file.
// Long by design: it runs on the native build only.
class ZorvaBinaryStressTest : public ZorvaBinaryTest {};

TEST_F(ZorvaBinaryStressTest, KilledNodesLoseNoFinishedCall) {
  if (!fixed_clock("1995-07-14 14:30:00")) GTEST_SKIP() << kNoFixedClock;
  constexpr int kNodes = 8;
  constexpr int kRoundsPerDay = 64;
  const char* const kDays[] = {"1995-07-14 14:30:00", "1995-07-15 09:45:00"};
  const unsigned seed = kill_seed();
  SCOPED_TRACE("ZORVA_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::bernoulli_distribution killed_run(0.3);
  // From the start of a round: up to a few runs of the example board, so kills
  // fall before, within and after the runs that wait for the lock.
  std::uniform_int_distribution<int> kill_after_us(0, 6000);
  set_up_nodes(kNodes);

  std::set<std::string> finished;  // callers whose run said it listed them
  std::set<std::string> made;      // every caller of a run started
  std::string first_day_log;
  // Whether a kill may have cut the second day's rollover short: a run was killed
  // before any run of that day had finished.
  bool rollover_cut = false;
  bool second_day_finished = false;
  // Runs the calls of `round_calls` at once under the clock of `day`, killing
  // those that `kills` holds a delay for; gives the number killed by the signal.
  auto run_round = [&](const std::vector<Call>& round_calls, const char* day,
                       const std::vector<std::optional<int>>& kills) {
    std::vector<Child> children;
    for (const Call& call : round_calls) {
      set_door(call, "node" + call.node + "/DOOR.SYS");
      made.insert(call.name);
    }
    const auto started = std::chrono::steady_clock::now();
    for (const Call& call : round_calls) {
      children.push_back(start(zorva_command({"node" + call.node + ".cfg"}),
                               "node" + call.node, *fixed_clock(day)));
    }
    std::vector<std::pair<int, std::size_t>> schedule;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (kills[i]) schedule.emplace_back(*kills[i], i);
    }
    std::sort(schedule.begin(), schedule.end());
    // A child is waited for only below, so it is still the process started.
    for (const auto& [after_us, i] : schedule) {
      std::this_thread::sleep_until(started + std::chrono::microseconds(after_us));
      kill_child(children[i].process);
    }
    int signalled = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Outcome outcome = finish(children[i]);
      const std::string& name = round_calls[i].name;
      if (outcome.exit_status == -1) {
        ++signalled;
        continue;
      }
      EXPECT_TRUE(outcome.exit_status == 0 || outcome.exit_status == 2)
          << name << ": " << testing::PrintToString(outcome);
      if (outcome.out.starts_with(kBanner) && outcome.out.ends_with(adding(name))) {
        finished.insert(name);
      } else {
        ADD_FAILURE() << name << " was not listed: " << testing::PrintToString(outcome);
      }
    }
    return signalled;
  };

  int signalled = 0;
  for (int day = 0; day < 2; ++day) {
    for (int round = 1; round <= kRoundsPerDay; ++round) {
      std::vector<Call> round_calls;
      std::vector<std::optional<int>> kills;
      for (int node = 1; node <= kNodes; ++node) {
        const std::string n = std::to_string(node);
        char name[32];
        std::snprintf(name, sizeof name, "D%d R%d N%d", day + 1, round, node);
        round_calls.push_back({.name = name, .node = n, .on = "10:00"});
        kills.push_back(killed_run(random) ? std::optional(kill_after_us(random))
                                           : std::nullopt);
      }
      const std::size_t finished_before = finished.size();
      const int killed = run_round(round_calls, kDays[day], kills);
      signalled += killed;
      if (day == 1 && !second_day_finished) {
        rollover_cut = rollover_cut || killed > 0;
        second_day_finished = finished.size() > finished_before;
      }
    }
    if (day == 0) first_day_log = board_file("lastcall.dat");
  }
  // A clean run on every node, one after another.
  for (int node = 1; node <= kNodes; ++node) {
    const std::string n = std::to_string(node);
    EXPECT_EQ(run_round({{.name = "LAST N" + n, .node = n, .on = "11:00"}}, kDays[1],
                        {std::nullopt}),
              0);
  }
  RecordProperty("killed", signalled);

  // Every line is a whole line of a call made; a finished run's call stands once,
  // a killed run's call at most once.
  const std::string yesterday_log = board_file("yestcall.dat");
  const std::string today_log = board_file("lastcall.dat");
  std::map<std::string, int> listed;
  const bool rolled_over = fs::exists(board_ / "yestcall.dat");
  for (const std::string& line :
       split_lines((rolled_over ? yesterday_log : "") + today_log)) {
    const std::string name = logged_name(line);
    ++listed[name];
    if (!made.contains(name) || line.size() != 73) {
      ADD_FAILURE() << "not a line of a call made: " << testing::PrintToString(line);
    }
  }
  for (const auto& [name, count] : listed) {
    EXPECT_LE(count, 1) << name << " is listed " << count << " times";
  }
  for (const std::string& name : finished) {
    EXPECT_TRUE(listed.contains(name)) << name << " was listed by a run that finished";
  }
  // The first day's log is yesterday's, whole, and today's holds none of it; only
  // a run killed between recording the day and the rename leaves the first day's
  // calls in today's log instead, whole and still listed.
  if (yesterday_log == first_day_log) {
    for (const std::string& line : split_lines(today_log)) {
      EXPECT_FALSE(line.starts_with("D1 ")) << line;
    }
  } else {
    EXPECT_TRUE(rollover_cut) << "yestcall.dat: " << yesterday_log;
    EXPECT_EQ(yesterday_log, "(missing)");
    EXPECT_NE(today_log.find(first_day_log), std::string::npos);
  }

  EXPECT_EQ(board_file("date.dat"), "07-15-1995\r\n");
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("07-15", today_log));
  // Yesterday's bulletin is written at the rollover; when a kill cut that short,
  // the first day's stays whole (or missing, when a kill cut that one short too).
  const std::string yesterday_bulletin_text = board_file("YESTERDY.TXT");
  if (yesterday_bulletin_text != yesterday_bulletin("07-14", first_day_log)) {
    EXPECT_TRUE(rollover_cut);
    EXPECT_TRUE(yesterday_bulletin_text == yesterday_bulletin("", "") ||
                yesterday_bulletin_text == "(missing)")
        << testing::PrintToString(yesterday_bulletin_text);
  }
  for (int node = 1; node <= kNodes; ++node) {
    const std::string n = std::to_string(node);
    EXPECT_EQ(board_file("last" + n + ".dat"), "LAST N" + n + "\r\n11:00\r\n127\r\n");
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Two days of the example board, with zorva's clock fixed.
TEST_F(ZorvaBinaryTest, TwoDaysOfCallsWithTheClockFixed) {
  if (!fixed_clock("1995-07-14 14:37:10")) GTEST_SKIP() << kNoFixedClock;
  copy_example_board();
  auto run_zorva_at = [this](const std::string& instant) {
    return this->run_zorva_at(*fixed_clock(instant));
  };

  EXPECT_EQ(run_zorva_at("1995-07-14 14:37:10"), clean(kFirstRun));
  const std::string owl = log_line(kNightOwl, "14:37");
  EXPECT_EQ(board_file("lastcall.dat"), owl);
  EXPECT_EQ(board_file("date.dat"), "07-14-1995\r\n");
  EXPECT_EQ(board_file("last2.dat"), "NIGHT OWL\r\n14:02\r\n127\r\n");
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("07-14", owl));
  EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("", ""));

  // The board runs zorva again for the same call.
  const auto after_first = board_snapshot();
  EXPECT_EQ(run_zorva_at("1995-07-14 14:38:00"),
            clean(kBanner + "Not outputting bulleting for NIGHT OWL:  Duplicate.\n"));
  EXPECT_EQ(board_snapshot(), after_first);

  // Another caller the same day, on node 1, which has had no call yet.
  const Call early{.name = "EARLY BIRD", .node = "1", .on = "14:39"};
  set_door(early);
  EXPECT_EQ(run_zorva_at("1995-07-14 14:52:40"),
            clean(kBanner + kCreating + adding("EARLY BIRD")));
  const std::string first_day = log_line(early, "14:52") + owl;
  EXPECT_EQ(board_file("lastcall.dat"), first_day);
  EXPECT_EQ(board_file("last1.dat"), "EARLY BIRD\r\n14:39\r\n127\r\n");
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("07-14", first_day));
  EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("", ""));

  // The first call of the next day turns the first day into yesterday.
  const Call dove{.name = "MORNING DOVE", .node = "2", .on = "09:01"};
  set_door(dove);
  EXPECT_EQ(run_zorva_at("1995-07-15 09:05:00"),
            clean(kBanner + kCopying + kOutputting + adding("MORNING DOVE")));
  const std::string second_day = log_line(dove, "09:05");
  EXPECT_EQ(board_file("yestcall.dat"), first_day);
  EXPECT_EQ(board_file("lastcall.dat"), second_day);
  EXPECT_EQ(board_file("date.dat"), "07-15-1995\r\n");
  EXPECT_EQ(board_file("last1.dat"), "EARLY BIRD\r\n14:39\r\n127\r\n");
  EXPECT_EQ(board_file("last2.dat"), "MORNING DOVE\r\n09:01\r\n127\r\n");
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("07-15", second_day));
  EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("07-14", first_day));
  EXPECT_EQ(
      board_listing(),
      with_lock_files({"DOOR.SYS", "TODAY.TXT", "YESTERDY.TXT", "date.dat", "last1.dat",
                       "last2.dat", "lastcall.dat", "yestcall.dat", "zorva.cfg"}));
}

// A computer without a real-time clock starts at 1970 until the network sets its
// clock: the calls meanwhile belong to the day recorded, and no call is lost.
TEST_F(ZorvaBinaryTest, AClockThatStartsAt1970StartsNoNewDay) {
  if (!fixed_clock("2026-12-21 20:00:00")) GTEST_SKIP() << kNoFixedClock;
  copy_example_board();
  auto run_at = [this](const std::string& instant, const Call& call) {
    set_door(call);
    std::vector<std::string> clock = *fixed_clock(instant);
    clock.push_back("TZ=UTC");
    return run_zorva_at(clock);
  };
  const Call anna{.name = "ANNA", .node = "1", .on = "19:58"};
  const Call bert{.name = "BERT", .node = "2", .on = "00:00"};
  const Call carl{.name = "CARL", .node = "1", .on = "21:09"};
  const Call dora{.name = "DORA", .node = "2", .on = "00:09"};

  EXPECT_EQ(run_at("2026-12-21 20:00:00", anna).exit_status, 0);
  EXPECT_EQ(run_at("1970-01-01 00:00:40", bert),
            (Outcome{0, kBanner + kCreating + adding("BERT"),
                     "zorva: the clock reads 01-01-1970, before the day recorded in "
                     "date.dat, 12-21-2026: no new day was started (remove date.dat if "
                     "the clock is right)\n"}));
  EXPECT_EQ(board_file("date.dat"), "12-21-2026\r\n");
  const std::string log = log_line(bert, "00:00") + log_line(anna, "20:00");
  EXPECT_EQ(board_file("lastcall.dat"), log);
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("12-21", log));

  // The network sets the clock.
  EXPECT_EQ(run_at("2026-12-21 21:10:00", carl), clean(kBanner + adding("CARL")));
  EXPECT_EQ(run_at("2026-12-22 00:10:00", dora),
            clean(kBanner + kCopying + kOutputting + adding("DORA")));
  EXPECT_EQ(board_file("yestcall.dat"), log_line(carl, "21:10") + log);
  EXPECT_EQ(board_file("lastcall.dat"), log_line(dora, "00:10"));
}

// A board that writes the time of call on a 12-hour clock without am or pm: the
// same caller at 09:45 in the morning and at 09:45 in the evening on one node.
TEST_F(ZorvaBinaryTest, TheSameClockFaceTwelveHoursLaterIsAnotherCall) {
  if (!fixed_clock("2026-12-21 09:50:00")) GTEST_SKIP() << kNoFixedClock;
  copy_example_board();
  const Call morning{.name = "NIGHT OWL", .node = "2", .on = "09:45"};
  set_door(morning);
  ASSERT_EQ(run_zorva_at(*fixed_clock("2026-12-21 09:50:00")), clean(kFirstRun));
  EXPECT_EQ(run_zorva_at(*fixed_clock("2026-12-21 09:51:00")),
            clean(kBanner + "Not outputting bulleting for NIGHT OWL:  Duplicate.\n"));

  // The board raises the number of calls, door line 16, by one for every call.
  std::string door = board_file("DOOR.SYS");
  door.replace(door.find("\r\n127\r\n"), 7, "\r\n128\r\n");
  write_file(board_ / "DOOR.SYS", door);
  EXPECT_EQ(run_zorva_at(*fixed_clock("2026-12-21 21:50:00")),
            clean(kBanner + adding("NIGHT OWL")));
  const std::string evening = log_line(morning, "21:50");
  EXPECT_EQ(
      board_file("lastcall.dat"),
      evening.substr(0, 58) + "128" + evening.substr(61) + log_line(morning, "09:50"));
  EXPECT_EQ(board_file("last2.dat"), "NIGHT OWL\r\n09:45\r\n128\r\n");
}

// The board's nightly event turns the day after midnight: the first call of the
// morning finds yesterday's bulletin written and today's empty.
TEST_F(ZorvaBinaryTest, NewDayTurnsTheDayWithoutACall) {
  if (!fixed_clock("1995-07-14 14:37:10")) GTEST_SKIP() << kNoFixedClock;
  copy_example_board();
  auto new_day_at = [this](const std::string& instant) {
    return finish(start(zorva_command({"--new-day", "zorva.cfg"}), "zorva",
                        *fixed_clock(instant)));
  };
  ASSERT_EQ(run_zorva_at(*fixed_clock("1995-07-14 14:37:10")), clean(kFirstRun));
  const std::string owl = log_line(kNightOwl, "14:37");
  // The board's DOOR.SYS of the last call is not read.
  fs::remove(board_ / "DOOR.SYS");

  EXPECT_EQ(new_day_at("1995-07-15 00:01:00"), clean(kBanner + kCopying + kOutputting));
  EXPECT_EQ(board_file("yestcall.dat"), owl);
  EXPECT_EQ(board_file("lastcall.dat"), "(missing)");
  EXPECT_EQ(board_file("date.dat"), "07-15-1995\r\n");
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("07-15", ""));
  EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("07-14", owl));

  // Run again the same night, it changes nothing.
  const auto turned = board_snapshot();
  EXPECT_EQ(new_day_at("1995-07-15 00:31:00"), clean(kBanner));
  EXPECT_EQ(board_snapshot(), turned);

  const Call dove{.name = "MORNING DOVE", .node = "2", .on = "09:01"};
  set_door(dove);
  EXPECT_EQ(run_zorva_at(*fixed_clock("1995-07-15 09:05:00")),
            clean(kBanner + adding("MORNING DOVE")));
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin("07-15", log_line(dove, "09:05")));
  EXPECT_EQ(board_file("yestcall.dat"), owl);
}

// `--new-day` is an option only as the first of exactly two arguments; the day is
// the real clock's.
TEST_F(ZorvaBinaryTest, NewDayIsAnOptionOnlyBeforeTheConfiguration) {
  copy_example_board();
  const std::string old_log = log_line(kNightOwl, "14:37");
  write_file(board_ / "date.dat", "07-14-1995\r\n");
  write_file(board_ / "lastcall.dat", old_log);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--new-day"},
        {"--new-day", "zorva.cfg", "x"},
        {"zorva.cfg", "--new-day"}}) {
    std::string path;
    for (const std::string& argument : arguments)
      path += (path.empty() ? "" : " ") + argument;
    EXPECT_EQ(run_zorva(arguments),
              (Outcome{1, kUsage,
                       "zorva: cannot open configuration file: " + path + ": " +
                           reason_missing_file() + "\n"}));
  }

  const std::time_t start = std::time(nullptr);
  EXPECT_EQ(run_zorva({"--new-day", "zorva.cfg"}),
            clean(kBanner + kCopying + kOutputting));
  const ClockWindow window(start, std::time(nullptr));
  const std::string date = board_file("date.dat");
  EXPECT_TRUE(window.holds_date_file(date)) << testing::PrintToString(date);
  EXPECT_EQ(board_file("yestcall.dat"), old_log);
  EXPECT_EQ(board_file("TODAY.TXT"), today_bulletin(date.substr(0, 5), ""));
  EXPECT_EQ(board_file("YESTERDY.TXT"), yesterday_bulletin("07-14", old_log));
  EXPECT_EQ(board_listing(),
            with_lock_files({"DOOR.SYS", "TODAY.TXT", "YESTERDY.TXT", "date.dat",
                             "yestcall.dat", "zorva.cfg"}));
}

// The board names files as DOS did: code page 437 bytes, backslashes, any case, an
// absolute path (with its drive letter on Windows); the configuration's own name
// may hold such a byte too.
TEST_F(ZorvaBinaryTest, NamesAreCodePage437WithBackslashesInAnyCase) {
  const std::string cafe = "caf\x82";  // "cafe" with an acute accent
  fs::create_directories(board_ / board_name(cafe) / "bulletins");
  fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / board_name(cafe) / "DOOR.SYS");
  std::string config = read_file(kExampleBoard / "zorva.cfg");
  config.replace(config.find("DOOR.SYS"), 8,
                 board_text(board_) + "\\CAF\x82\\door.sys");
  config.replace(config.find("TODAY.TXT"), 9, "Caf\x82\\BULLETINS\\today.txt");
  write_file(board_ / board_name(cafe + ".cfg"), config);

  const std::time_t start = std::time(nullptr);
  EXPECT_EQ(run_zorva({"CAF\x82.CFG"}), clean(kFirstRun));
  const ClockWindow window(start, std::time(nullptr));

  const std::string log = expect_logged_alone(kNightOwl, window);
  const fs::path bulletin = board_ / board_name(cafe) / "bulletins" / "today.txt";
  EXPECT_EQ(read_file(bulletin),
            today_bulletin(board_file("date.dat").substr(0, 5), log));
  EXPECT_EQ(board_listing(),
            with_lock_files({"YESTERDY.TXT", cafe, cafe + ".cfg", "date.dat",
                             "last2.dat", "lastcall.dat"}));
}

// A bulletin path is compared with zorva's own files by where it leads, not by
// its spelling: such a bulletin is not written, and no call or file of zorva's is
// lost to it.
TEST_F(ZorvaBinaryTest, ABulletinIsNeverWrittenOverZorvasOwnFiles) {
  const struct {
    const char* what;
    int item;  // 2, today's bulletin, or 3, yesterday's
    std::string path;
    const char* link_to;  // the file a symbolic link at `path` leads to, if any
  } cases[] = {
      {"the date file as written", 2, "./DATE.DAT", nullptr},
      {"the date file from the directory above", 2, "../board/date.dat", nullptr},
      {"the date file through a symbolic link", 2, "today.txt", "date.dat"},
      {"the configuration in capitals", 2, "ZORVA.CFG", nullptr},
      {"today's log, not there yet at the rollover", 3, "LastCall.Dat", nullptr},
      {"a node's file", 3, "LAST7.DAT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(board_);
    fs::create_directory(board_);
    copy_example_board();
    std::string config = board_file("zorva.cfg");
    const std::string replaced = c.item == 2 ? "TODAY.TXT" : "YESTERDY.TXT";
    config.replace(config.find(replaced), replaced.size(), c.path);
    write_file(board_ / "zorva.cfg", config);
    if (c.link_to != nullptr) {
      std::error_code failed;
      fs::create_symlink(c.link_to, board_ / c.path, failed);
      if (failed) {
        std::cout << "no symbolic links here: " << failed.message() << "\n";
        continue;
      }
    }
    const std::string refused =
        "zorva: cannot open " + std::string(c.item == 2 ? "today's" : "yesterday's") +
        " bulletin: " + c.path + ": names one of zorva's own files\n";

    EXPECT_EQ(run_zorva({"zorva.cfg"}), (Outcome{2, kFirstRun, refused}));
    EXPECT_EQ(board_file("zorva.cfg"), config);
    const std::string date = board_file("date.dat");
    EXPECT_EQ(date.size(), 12u) << testing::PrintToString(date);
    // The next call is listed, below the first.
    set_door({.name = "EARLY BIRD", .node = "1", .on = "14:39"});
    const Outcome next = run_zorva({"zorva.cfg"});
    EXPECT_EQ(next.out, kBanner + kCreating + adding("EARLY BIRD"));
    EXPECT_EQ(next.err, c.item == 2 ? refused : "");
    const std::vector<std::string> log = split_lines(board_file("lastcall.dat"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(logged_name(log[0]), "EARLY BIRD");
    EXPECT_EQ(logged_name(log[1]), "NIGHT OWL");
    EXPECT_EQ(board_file("date.dat"), date);
  }
}

TEST_F(ZorvaBinaryTest, TodaysBulletinInAMissingDirectoryStillLogsTheCall) {
  copy_example_board();
  std::string config = board_file("zorva.cfg");
  config.replace(config.find("TODAY.TXT"), 9, "gone/TODAY.TXT");
  write_file(board_ / "zorva.cfg", config);

  const std::time_t start = std::time(nullptr);
  EXPECT_EQ(run_zorva({"zorva.cfg"}),
            (Outcome{2, kFirstRun,
                     "zorva: cannot open today's bulletin: gone/TODAY.TXT: " +
                         reason_missing_directory() + "\n"}));
  const ClockWindow window(start, std::time(nullptr));

  expect_logged_alone(kNightOwl, window);
  EXPECT_EQ(board_file("last2.dat"), "NIGHT OWL\r\n14:02\r\n127\r\n");
  EXPECT_EQ(board_listing(),
            with_lock_files({"DOOR.SYS", "YESTERDY.TXT", "date.dat", "last2.dat",
                             "lastcall.dat", "zorva.cfg"}));
}

// A log that nobody may write stays as it is, even for a zorva run by root.
TEST_F(ZorvaBinaryTest, AReadOnlyLogIsLeftAsItIs) {
  copy_example_board();
  ASSERT_EQ(run_zorva({"zorva.cfg"}), clean(kFirstRun));
  const std::string log = board_file("lastcall.dat");
  // On Windows, the read-only attribute.
  const fs::perms read_only =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(board_ / "lastcall.dat", read_only);

  set_door({.name = "EARLY BIRD", .node = "1", .on = "14:39"});
  EXPECT_EQ(run_zorva({"zorva.cfg"}),
            (Outcome{2, kBanner + kCreating + adding("EARLY BIRD"),
                     "zorva: cannot add the caller to today's log: lastcall.dat: " +
                         reason_denied() + "\n"}));
  EXPECT_EQ(board_file("lastcall.dat"), log);
  EXPECT_EQ(fs::status(board_ / "lastcall.dat").permissions(), read_only);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  // The call is not recorded as the node's last: once the sysop mends the
  // permission, the board's run of it again lists it.
  EXPECT_EQ(board_file("last1.dat"), "(missing)");
  fs::permissions(board_ / "lastcall.dat", fs::perms::owner_write,
                  fs::perm_options::add);
  const Outcome again = run_zorva({"zorva.cfg"});
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.out, kBanner + kCreating + adding("EARLY BIRD"));
  EXPECT_EQ(logged_name(split_lines(board_file("lastcall.dat")).at(0)), "EARLY BIRD");
}

}  // namespace
}  // namespace zorva
