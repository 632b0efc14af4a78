// The zorva binary as a board runs it: a process in the board's directory, with
// the configuration path as its argument.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zorva {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "Configuration file not found.\n"
    "USAGE:  ZORVA.EXE [config file]\n";
const std::string kBanner =
    "ZORVA - Who Called Today? bulletin generator\n"
    "Version 2.0\n";

struct Outcome {
  int exit_status = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

class ZorvaBinaryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zorva-binary-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    board_ = top_ / "board";
    fs::create_directory(board_);
  }
  void TearDown() override { fs::remove_all(top_); }

  void copy_example_board() {
    for (const char* name : {"zorva.cfg", "DOOR.SYS"}) {
      fs::copy_file(fs::path(ZORVA_SOURCE_DIR) / "examples/board" / name,
                    board_ / name);
    }
  }

  // Runs zorva in the board's directory with `arguments`, its output captured in
  // files outside that directory.
  Outcome run_zorva(const std::vector<std::string>& arguments) {
    const fs::path out = top_ / "stdout", err = top_ / "stderr";
    std::vector<char*> argv{const_cast<char*>(ZORVA_BINARY)};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
      int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in_fd = open("/dev/null", O_RDONLY);
      if (out_fd < 0 || err_fd < 0 || in_fd < 0 || chdir(board_.c_str()) != 0)
        _exit(126);
      dup2(in_fd, 0);
      dup2(out_fd, 1);
      dup2(err_fd, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out),
            read_file(err)};
  }

  std::vector<std::string> board_listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path top_;
  fs::path board_;
};

TEST_F(ZorvaBinaryTest, ExampleBoardRunsToTheEnd) {
  copy_example_board();
  // The argument is looked up as typed, then without regard to case.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"zorva.cfg"}, {"ZORVA.CFG"}, {"  zorva.cfg"}}) {
    Outcome outcome = run_zorva(arguments);
    EXPECT_EQ(outcome.exit_status, 0) << arguments[0];
    EXPECT_EQ(outcome.out, kBanner) << arguments[0];
    EXPECT_EQ(outcome.err, "") << arguments[0];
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
       "zorva: cannot open configuration file: missing.cfg: No such file or "
       "directory\n"},
      // Two words are one path, blank and all.
      {{"zorva.cfg", "extra"},
       "zorva: cannot open configuration file: zorva.cfg extra: No such file or "
       "directory\n"},
      {{"."}, "zorva: cannot open configuration file: .: is a directory\n"},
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
  const std::string example_config = [] {
    std::ifstream in(fs::path(ZORVA_SOURCE_DIR) / "examples/board/zorva.cfg",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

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
  }
}

}  // namespace
}  // namespace zorva
