// examples/after-call.cmd as a board on Windows runs it: `cmd /c after-call.cmd
// NODE`, with zorva's data directory, program and log given in the environment.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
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

const fs::path kScript = kExampleBoard.parent_path() / "after-call.cmd";

using Outcome = ProcessOutcome;

// `text` with CR LF line ends as LF.
std::string unix_lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

class AfterCallCmdTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(top_.empty());
    fs::create_directory(data_);
    // A zorva.exe of the test's own: another test starting many zorva processes
    // at once from the build's may keep it busy for Wine's cmd.
    fs::copy_file(fs::absolute(ZORVA_BINARY), top_ / "zorva.exe");
    set("ZORVA", (top_ / "zorva.exe").string());
    set("ZORVA_DATA_DIR", data_.string());
    set("ZORVA_LOG", log_.string());
  }
  void TearDown() override {
    // The script's settings come from this process's environment, which the
    // next test in it starts from.
    for (const std::string& name : set_) _putenv_s(name.c_str(), "");
  }

  // Sets `name` for the script; an empty `value` removes it.
  void set(const std::string& name, const std::string& value) {
    ASSERT_EQ(_putenv_s(name.c_str(), value.c_str()), 0) << name;
    set_.push_back(name);
  }

  // Node `node` of the example board: its configuration names its own DOOR.SYS,
  // in a directory of the node's.
  void add_node(const std::string& node) {
    const std::string config = read_file(kExampleBoard / "zorva.cfg");
    fs::create_directory(data_ / ("node" + node));
    write_file(data_ / ("node" + node + ".cfg"),
               "node" + node + "\\DOOR.SYS" + config.substr(config.find("\r\n")));
    fs::copy_file(kExampleBoard / "DOOR.SYS", data_ / ("node" + node) / "DOOR.SYS");
  }

  // Runs `cmd /c SCRIPT` with `arguments`, from outside the data directory; its
  // output with LF line ends.
  Outcome run(const std::vector<std::string>& arguments,
              const fs::path& script = kScript) {
    std::vector<std::string> command{"cmd", "/c", script.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Outcome outcome = run_child(command, top_);
    outcome.out = unix_lines(outcome.out);
    outcome.err = unix_lines(outcome.err);
    return outcome;
  }

  // The lines of the log at `path`, each from its " node ": what stands before it
  // is the date and time as Windows writes them, and holds a digit.
  std::vector<std::string> logged(const fs::path& path) const {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with('\r')) line.pop_back();
      std::size_t node = line.find(" node ");
      bool stamped =
          node != std::string::npos && node > 0 &&
          line.substr(0, node).find_first_of("0123456789") != std::string::npos;
      if (stamped) {
        lines.push_back(line.substr(node + 1));
      } else {
        ADD_FAILURE() << "not a time-stamped line: " << line;
      }
    }
    return lines;
  }
  std::vector<std::string> logged() const { return logged(log_); }

  const TemporaryDirectory directory_{"zorva-after-call-cmd-"};
  const fs::path top_ = directory_.path();
  const fs::path data_ = top_ / "data";
  const fs::path log_ = top_ / "after-call.log";
  std::vector<std::string> set_;
};

TEST_F(AfterCallCmdTest, RunsTheNodesConfigurationInTheDataDirectory) {
  add_node("2");
  Outcome first = run({"2"});
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_TRUE(first.out.starts_with(kBanner)) << first.out;
  EXPECT_TRUE(first.out.ends_with(adding("NIGHT OWL"))) << first.out;
  EXPECT_EQ(first.err, "");
  // zorva's files are in the data directory, a clean run logs nothing, and the
  // file that held zorva's standard error is gone.
  EXPECT_TRUE(fs::exists(data_ / "lastcall.dat"));
  EXPECT_TRUE(fs::exists(data_ / "TODAY.TXT"));
  EXPECT_FALSE(fs::exists(log_));
  EXPECT_FALSE(fs::exists(data_ / "after-call-node2.err"));

  Outcome again = run({"2"});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.out, kBanner + duplicate("NIGHT OWL"));
}

TEST_F(AfterCallCmdTest, EveryFailureIsLoggedAndTheStatusIsZorvas) {
  add_node("1");
  // Node 1's bulletin goes to a directory that is not there, with characters in
  // its name that cmd reads as its own: the call is listed, the run ends with
  // status 2, and the failure is logged whole.
  std::string config = read_file(data_ / "node1.cfg");
  config.replace(config.find("TODAY.TXT"), 9, "gone (old) & new\\TODAY.TXT");
  write_file(data_ / "node1.cfg", config);
  const std::string bulletin_failure =
      "zorva: cannot open today's bulletin: gone (old) & new\\TODAY.TXT: the folder " +
      board_text(data_ / "gone (old) & new") + " does not exist";

  const struct {
    std::vector<std::string> arguments;
    fs::path data_dir;
    int exit_status;
    std::string node;  // as the log shows it
    std::string err;   // without its line end
  } cases[] = {
      {{"1"}, data_, 2, "1", bulletin_failure},
      {{"7"},
       data_,
       1,
       "7",
       "zorva: cannot open configuration file: node7.cfg: " + reason_missing_file() +
           " (looked for in " + board_text(data_) + ")"},
      {{}, data_, 1, "?", "after-call: usage: after-call.cmd NODE"},
      {{""}, data_, 1, "?", "after-call: usage: after-call.cmd NODE"},
      {{"..\\1"}, data_, 1, "?", "after-call: not a node number"},
      {{"1"},
       top_ / "missing",
       1,
       "1",
       "after-call: cannot change to the data directory: " +
           (top_ / "missing").string()},
  };
  std::vector<std::string> expected_log;
  for (const auto& c : cases) {
    set("ZORVA_DATA_DIR", c.data_dir.string());
    Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.err;
    EXPECT_EQ(outcome.err, c.err + "\n");
    // The log keeps what earlier runs wrote.
    expected_log.push_back("node " + c.node + ": " + c.err);
    EXPECT_EQ(logged(), expected_log);
  }
  EXPECT_TRUE(read_file(data_ / "lastcall.dat").starts_with("NIGHT OWL"));

  // What a board passes after the node, such as a socket handle, is left alone.
  set("ZORVA_DATA_DIR", data_.string());
  Outcome again = run({"1", "1234"});
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.out, kBanner + duplicate("NIGHT OWL"));
}

// The defaults: the data directory is the script's folder and the log is in it;
// a relative data directory or log is taken from where the board starts the
// script.
TEST_F(AfterCallCmdTest, WhereTheDataDirectoryAndTheLogAre) {
  fs::copy_file(kScript, data_ / "after-call.cmd");
  const std::string failure =
      "zorva: cannot open configuration file: node7.cfg: " + reason_missing_file() +
      " (looked for in " + board_text(data_) + ")";
  const struct {
    std::string data_dir, log;  // the settings; empty when not set
    fs::path logged_to;
  } cases[] = {
      {"", "", data_ / "after-call.log"},
      {"data", "", data_ / "after-call.log"},
      {"data", "failures.log", top_ / "failures.log"},
  };
  for (const auto& c : cases) {
    set("ZORVA_DATA_DIR", c.data_dir);
    set("ZORVA_LOG", c.log);
    fs::remove(c.logged_to);
    Outcome outcome = run({"7"}, data_ / "after-call.cmd");
    EXPECT_EQ(outcome.exit_status, 1) << c.logged_to;
    EXPECT_EQ(outcome.err, failure + "\n") << c.logged_to;
    EXPECT_EQ(logged(c.logged_to), std::vector<std::string>{"node 7: " + failure})
        << c.logged_to;
  }
}

}  // namespace
}  // namespace zorva
