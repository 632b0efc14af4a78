// examples/after-call as a board runs it: `sh after-call NODE`, with zorva's data
// directory and program given in the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/test_board.h"
#include "test_system.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

using test_board::adding;
using test_board::duplicate;
using test_board::kBanner;
using test_board::kUsage;

const fs::path kScript = kExampleBoard.parent_path() / "after-call";

using Outcome = ProcessOutcome;

// The environment of the script: none of the variables it reads from this
// process's, `settings` in their place.
std::vector<std::string> script_environment(const std::vector<std::string>& settings) {
  std::vector<std::string> environment = {"ZORVA*"};
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

// The names in `directory` that end in `suffix`.
std::vector<std::string> names_ending(const fs::path& directory,
                                      const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(suffix)) names.push_back(name);
  }
  return names;
}

class AfterCallTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::string(ZORVA_EMULATOR).empty())
      GTEST_SKIP() << "the script starts zorva itself, and no emulator can step in";
    ASSERT_FALSE(top_.empty());
    fs::create_directory(data_);
  }

  // Node `node` of the example board: its configuration names its own DOOR.SYS,
  // in a directory of the node's.
  void add_node(const std::string& node) {
    const std::string config = read_file(kExampleBoard / "zorva.cfg");
    fs::create_directory(data_ / ("node" + node));
    write_file(data_ / ("node" + node + ".cfg"),
               "node" + node + "/DOOR.SYS" + config.substr(config.find("\r\n")));
    fs::copy_file(kExampleBoard / "DOOR.SYS", data_ / ("node" + node) / "DOOR.SYS");
  }

  // Runs `sh after-call` with `arguments` from outside the data directory, with
  // `data_dir`, the built zorva and `settings` in its environment.
  Outcome run_after_call(const std::vector<std::string>& arguments,
                         const fs::path& data_dir,
                         const std::vector<std::string>& settings = {}) {
    std::vector<std::string> command{"sh", kScript.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"ZORVA=" ZORVA_BINARY,
                                            "ZORVA_DATA_DIR=" + data_dir.string(),
                                            "ZORVA_LOG=" + log_.string()};
    environment.insert(environment.end(), settings.begin(), settings.end());
    return run_child(command, top_, script_environment(environment));
  }

  // The log's lines, each checked for its time stamp and given without it.
  std::vector<std::string> logged() const {
    // "2026-12-21 20:15:03 ": a digit for each 9.
    const std::string stamp = "9999-99-99 99:99:99 ";
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      bool stamped = line.size() > stamp.size();
      for (std::size_t i = 0; stamped && i < stamp.size(); ++i) {
        stamped = stamp[i] == '9' ? std::isdigit(static_cast<unsigned char>(line[i]))
                                  : line[i] == stamp[i];
      }
      if (stamped) {
        lines.push_back(line.substr(stamp.size()));
      } else {
        ADD_FAILURE() << "not a time-stamped line: " << line;
      }
    }
    return lines;
  }

  const TemporaryDirectory directory_{"zorva-after-call-"};
  const fs::path top_ = directory_.path();
  const fs::path data_ = top_ / "data";
  const fs::path log_ = top_ / "after-call.log";
};

TEST_F(AfterCallTest, RunsTheNodesConfigurationInTheDataDirectory) {
  add_node("2");
  Outcome first = run_after_call({"2"}, data_);
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_TRUE(first.out.starts_with(kBanner)) << first.out;
  EXPECT_TRUE(first.out.ends_with(adding("NIGHT OWL"))) << first.out;
  EXPECT_EQ(first.err, "");
  // zorva's files are in the data directory, and a clean run logs nothing.
  EXPECT_TRUE(fs::exists(data_ / "lastcall.dat"));
  EXPECT_TRUE(fs::exists(data_ / "TODAY.TXT"));
  EXPECT_FALSE(fs::exists(log_));

  Outcome again = run_after_call({"2"}, data_);
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.out, kBanner + duplicate("NIGHT OWL"));
}

// With ZORVA_ANS set, today's bulletin gets an ANSI copy from zorva-view; a copy
// that cannot be made is logged, leaves nothing behind, and the status stays
// zorva's.
TEST_F(AfterCallTest, WritesAnAnsiCopyWhenAsked) {
  add_node("2");
  const std::string view = "ZORVA_VIEW=" ZORVA_VIEW_BINARY;
  Outcome plain = run_after_call({"2"}, data_, {view});
  EXPECT_EQ(plain.exit_status, 0);
  EXPECT_FALSE(fs::exists(data_ / "TODAY.ANS")) << "no copy unless asked";

  fs::remove(data_ / "last2.dat");
  Outcome copied = run_after_call({"2"}, data_, {view, "ZORVA_ANS=TODAY.ANS"});
  EXPECT_EQ(copied.exit_status, 0);
  EXPECT_EQ(copied.err, "");
  const std::string copy = read_file(data_ / "TODAY.ANS");
  EXPECT_TRUE(copy.starts_with("\x1b[2J\x1b[H\x1b[0;31;40m\xE3\xE3")) << copy;
  EXPECT_NE(copy.find("NIGHT OWL        LAKESIDE"), std::string::npos);
  EXPECT_EQ(copy.find("@X"), std::string::npos);
  EXPECT_FALSE(fs::exists(log_));

  Outcome failed = run_after_call(
      {"2"}, data_, {view, "ZORVA_ANS=OTHER.ANS", "ZORVA_TODAY=MISSING.TXT"});
  EXPECT_EQ(failed.exit_status, 0);
  EXPECT_EQ(failed.err, "zorva-view: MISSING.TXT: No such file or directory\n");
  EXPECT_EQ(logged(),
            std::vector<std::string>{
                "node 2: zorva-view: MISSING.TXT: No such file or directory"});
  EXPECT_FALSE(fs::exists(data_ / "OTHER.ANS"));
  EXPECT_EQ(names_ending(data_, "-new"), std::vector<std::string>{});
}

// `copy` without its escape sequences: each line as a caller's screen shows its
// columns.
std::vector<std::string> shown_lines(const std::string& copy) {
  std::vector<std::string> lines(1);
  for (std::size_t at = 0; at < copy.size(); ++at) {
    if (copy[at] == '\x1b') {
      at = copy.find_first_of("mJH", at);
      if (at == std::string::npos) break;
    } else if (copy[at] == '\n') {
      lines.emplace_back();
    } else if (copy[at] != '\r') {
      lines.back() += copy[at];
    }
  }
  return lines;
}

// The copies that ZORVA_COPIES asks for, of today's and yesterday's bulletins,
// for a board that knows no macros and shows every line of 80 columns or more
// wrapped: the macros given no value are left out, the others show theirs, the
// credit does not blink, and no line is wider than 79 columns.
TEST_F(AfterCallTest, MakesTheCopiesTheSettingsAskFor) {
  add_node("2");
  fs::create_directory(top_ / "art");
  const std::string view = "ZORVA_VIEW=" ZORVA_VIEW_BINARY;
  const std::string copies = "ZORVA_COPIES=ans TODAY.TXT " +
                             (top_ / "art/today.ans").string() +
                             "\n  # the web pages\n"
                             "html TODAY.TXT www/today.html\n"
                             "\n"
                             "ans YESTERDY.TXT yesterday.ans\n";
  fs::create_directory(data_ / "www");
  Outcome outcome =
      run_after_call({"2"}, data_, {view, copies, "ZORVA_MACROS=  MESSAGESTODAY=7 \n"});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(fs::exists(log_));

  const std::string today = read_file(top_ / "art/today.ans");
  const std::string yesterday = read_file(data_ / "yesterday.ans");
  for (const std::string* copy : {&today, &yesterday}) {
    EXPECT_TRUE(copy->starts_with("\x1b[2J\x1b[H")) << *copy;
    EXPECT_EQ(copy->find('@'), std::string::npos) << *copy;
    EXPECT_EQ(copy->find(";5;"), std::string::npos) << "blinks: " << *copy;
    EXPECT_EQ(copy->find("\x1aSAUCE"), std::string::npos);
    for (const std::string& line : shown_lines(*copy)) {
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
  const std::vector<std::string> lines = shown_lines(today);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::string(17, ' ') + "Calls Today:        Messages Today:  7"),
            lines.end())
      << today;
  EXPECT_NE(today.find("NIGHT OWL        LAKESIDE"), std::string::npos);
  EXPECT_NE(yesterday.find("Who Called Yesterday?"), std::string::npos);
  const std::string page = read_file(data_ / "www/today.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page;
  EXPECT_NE(page.find("Generated by ZORVA Version 2.0"), std::string::npos);
  EXPECT_EQ(page.find("blink\">"), std::string::npos);
  EXPECT_EQ(names_ending(data_, "-new"), std::vector<std::string>{});

  // Blinking and a SAUCE record when asked; a value with a control character, a
  // form that is not one and a copy with no place are logged, and the status
  // stays zorva's.
  fs::remove(data_ / "last2.dat");
  outcome = run_after_call(
      {"2"}, data_,
      {view, "ZORVA_SAUCE=Y", "ZORVA_BLINK=Y", "ZORVA_MISSING=-",
       "ZORVA_COPIES=pdf TODAY.TXT today.pdf\nans TODAY.TXT\nans TODAY.TXT today.ans"});
  EXPECT_EQ(outcome.exit_status, 0);
  const std::string blinking = read_file(data_ / "today.ans");
  EXPECT_NE(blinking.find("\x1b[0;5;34;40mZORVA"), std::string::npos) << blinking;
  EXPECT_NE(blinking.find("\x1aSAUCE00"), std::string::npos);
  EXPECT_NE(blinking.find("Calls Today:  \x1b[0;1;37;40m-"), std::string::npos);
  EXPECT_FALSE(fs::exists(data_ / "today.pdf"));
  EXPECT_EQ(
      logged(),
      (std::vector<std::string>{
          "node 2: after-call: ZORVA_COPIES: not a form of copy (ans or html): pdf",
          "node 2: after-call: ZORVA_COPIES: no place for the ans copy of TODAY.TXT",
      }));
}

// Where zorva's console lines go: to the screen (the script's standard output,
// failures also on its standard error), into the log with the failures, or
// nowhere; the failures are logged on every setting.
TEST_F(AfterCallTest, TheConsoleLinesGoWhereTheSettingSays) {
  // The board's first call, on node 1, whose bulletin cannot be written.
  auto new_board = [this] {
    fs::remove_all(data_);
    fs::remove(log_);
    fs::create_directory(data_);
    add_node("1");
    std::string config = read_file(data_ / "node1.cfg");
    config.replace(config.find("TODAY.TXT"), 9, "gone/TODAY.TXT");
    write_file(data_ / "node1.cfg", config);
  };
  new_board();
  const std::string failure =
      "zorva: cannot open today's bulletin: gone/TODAY.TXT: the folder " +
      (data_ / "gone").string() + " does not exist";
  const std::string adding = "Adding data for NIGHT OWL to LASTCALL.DAT.";

  Outcome screen = run_after_call({"1"}, data_, {"ZORVA_CONSOLE=screen"});
  EXPECT_EQ(screen.exit_status, 2);
  EXPECT_TRUE(screen.out.starts_with(kBanner)) << screen.out;
  EXPECT_TRUE(screen.out.ends_with(adding + "\n")) << screen.out;
  EXPECT_EQ(screen.err, failure + "\n");
  EXPECT_EQ(logged(), std::vector<std::string>{"node 1: " + failure});
  // zorva's console lines, the failure among them, in the order it wrote them.
  std::vector<std::string> console;
  for (std::size_t at = 0; at < screen.out.size();) {
    std::size_t end = screen.out.find('\n', at);
    console.push_back("node 1: " + screen.out.substr(at, end - at));
    at = end + 1;
  }
  console.insert(console.end() - 1, "node 1: " + failure);

  const struct {
    std::string setting;
    int exit_status;
    std::vector<std::string> added_to_log;
  } cases[] = {
      {"log", 2, console},
      {"none", 2, {"node 1: " + failure}},
      {"screen ",
       1,
       {"node 1: after-call: ZORVA_CONSOLE is screen, log or none, not: screen "}},
  };
  for (const auto& c : cases) {
    new_board();
    Outcome outcome = run_after_call({"1"}, data_, {"ZORVA_CONSOLE=" + c.setting});
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.setting;
    EXPECT_EQ(outcome.out, "") << c.setting;
    EXPECT_EQ(outcome.err, c.exit_status == 1 ? c.added_to_log[0].substr(8) + "\n" : "")
        << c.setting;
    EXPECT_EQ(logged(), c.added_to_log) << c.setting;
  }
}

TEST_F(AfterCallTest, EveryFailureIsLoggedAndTheStatusIsZorvas) {
  add_node("1");
  // Node 1's bulletin goes to a directory that is not there: the call is listed,
  // and the run ends with status 2.
  std::string config = read_file(data_ / "node1.cfg");
  config.replace(config.find("TODAY.TXT"), 9, "gone/TODAY.TXT");
  write_file(data_ / "node1.cfg", config);
  const std::string bulletin_failure =
      "zorva: cannot open today's bulletin: gone/TODAY.TXT: the folder " +
      (data_ / "gone").string() + " does not exist";

  const struct {
    std::vector<std::string> arguments;
    fs::path data_dir;
    int exit_status;
    std::string err;  // without its line end
  } cases[] = {
      {{"1"}, data_, 2, bulletin_failure},
      {{"7"},
       data_,
       1,
       "zorva: cannot open configuration file: node7.cfg: No such file or directory "
       "(looked for in " +
           data_.string() + ")"},
      {{}, data_, 1, "after-call: usage: after-call NODE"},
      {{"1", "2"}, data_, 1, "after-call: usage: after-call NODE"},
      {{"../1"}, data_, 1, "after-call: not a node number: ../1"},
      {{""}, data_, 1, "after-call: not a node number: "},
      {{"\x1b[2J"}, data_, 1, "after-call: not a node number: ??2J"},
      {{"1"},
       top_ / "missing",
       1,
       "after-call: cannot change to the data directory: " +
           (top_ / "missing").string()},
  };
  std::vector<std::string> expected_log;
  for (const auto& c : cases) {
    std::string node = c.arguments.empty() ? "" : c.arguments[0];
    if (node == "\x1b[2J") node = "??2J";
    Outcome outcome = run_after_call(c.arguments, c.data_dir);
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.err;
    EXPECT_EQ(outcome.err, c.err + "\n");
    // The log keeps what earlier runs wrote.
    expected_log.push_back("node " + node + ": " + c.err);
    EXPECT_EQ(logged(), expected_log);
  }
  EXPECT_TRUE(read_file(data_ / "lastcall.dat").starts_with("NIGHT OWL"));
  EXPECT_EQ(run_after_call({"7"}, data_).out, kUsage);
}

// A board may start the script with a data directory or a log given relative to
// where it starts it; the log is still the one named there, although the script
// changes to the data directory before zorva runs.
TEST_F(AfterCallTest, RelativePathsAreTakenFromWhereTheScriptStarts) {
  const struct {
    std::vector<std::string> settings;
    fs::path log;
  } cases[] = {
      {{"ZORVA_DATA_DIR=data"}, data_ / "after-call.log"},
      {{"ZORVA_DATA_DIR=data", "ZORVA_LOG=failures.log"}, top_ / "failures.log"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> settings = c.settings;
    settings.push_back("ZORVA=" ZORVA_BINARY);
    Outcome outcome =
        run_child({"sh", kScript.string(), "7"}, top_, script_environment(settings));
    const std::string failure =
        "zorva: cannot open configuration file: node7.cfg: No such file or directory "
        "(looked for in " +
        data_.string() + ")";
    EXPECT_EQ(outcome.exit_status, 1) << c.log;
    EXPECT_EQ(outcome.err, failure + "\n") << c.log;
    const std::string log = read_file(c.log);
    EXPECT_TRUE(log.ends_with(" node 7: " + failure + "\n")) << c.log << ": " << log;
  }
}

}  // namespace
}  // namespace zorva
