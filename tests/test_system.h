// What the tests of zorva's programs and scripts need of the system they run on:
// files and a fresh directory, a program started as a board starts zorva, the
// local time, and the system's words for the failures zorva reports.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zorva {

// The example board, examples/board/ of the source tree: its configuration
// zorva.cfg and the door information file DOOR.SYS of one call. Absolute, drive
// letter and all on Windows: the runs start in other directories.
inline const std::filesystem::path kExampleBoard = std::filesystem::absolute(
    std::filesystem::path(ZORVA_SOURCE_DIR) / "examples/board");

// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Makes the file at `path` hold `contents`, byte for byte.
void write_file(const std::filesystem::path& path, const std::string& contents);

// A new empty directory in the system's temporary directory, its name starting
// with a prefix, removed with everything in it when this goes (read-only files
// too). path() is empty when it could not be made.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& prefix);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A started process; `id` is -1 when it could not be started, and `failure` then
// says why.
struct ChildProcess {
  long long id = -1;
  void* handle = nullptr;  // on Windows, the process's handle
  std::string failure;
};

// The words in front of the zorva binary in a command that starts it: the
// emulator that runs a cross-built one (ZORVA_EMULATOR, its words joined by "|"),
// none for a native build or under Wine.
std::vector<std::string> emulator_words();

// The command that starts the zorva binary of this build with `arguments`, through
// the emulator of a cross build.
std::vector<std::string> zorva_command(const std::vector<std::string>& arguments);

// A new empty directory in the system's temporary directory, its name starting
// with `prefix`; empty when none could be made. TemporaryDirectory removes it.
std::filesystem::path make_temporary_directory(const std::string& prefix);

// Where a child's standard output goes.
enum class ChildOutput {
  kFile,  // the file `out` of start_child
  // A pipe whose reader has gone before the child starts: every write to it fails,
  // or raises SIGPIPE.
  kClosedPipe,
};

// Starts `command` in `directory`, its first word looked up on PATH unless it
// holds a slash, with standard input empty and standard output and error going to
// the files `out` and `err` (or standard output to a pipe nobody reads, with
// `output`). `environment` changes this process's environment for it:
// "NAME=value" in place of the variable of that name, and "PREFIX*" leaves out
// every variable whose name starts with PREFIX. The child's signals are as a
// board would leave them: none blocked, SIGPIPE with its default action.
ChildProcess start_child(const std::vector<std::string>& command,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& out,
                         const std::filesystem::path& err,
                         const std::vector<std::string>& environment = {},
                         ChildOutput output = ChildOutput::kFile);

// Waits for `child` to end: its exit status, -1 when it did not exit normally.
int wait_child(const ChildProcess& child);

// Ends `child` at once, as a kill -9 would; nothing when it has ended already.
// Valid until wait_child has been called for it.
void kill_child(const ChildProcess& child);

// What a program did: how it ended and what it wrote.
struct ProcessOutcome {
  int exit_status = -1;  // -1 when it did not exit normally, or could not start
  std::string out;       // standard output
  std::string err;       // standard error

  bool operator==(const ProcessOutcome&) const = default;
};

void PrintTo(const ProcessOutcome& outcome, std::ostream* os);

// Runs `command` in `directory` as start_child starts it, with `environment` and
// `output`, and waits for it to end.
ProcessOutcome run_child(const std::vector<std::string>& command,
                         const std::filesystem::path& directory,
                         const std::vector<std::string>& environment = {},
                         ChildOutput output = ChildOutput::kFile);

// The variables that stop the clock of a program start_child starts at `instant`
// ("YYYY-MM-DD hh:mm:ss", local time), or nothing when this system cannot.
std::optional<std::vector<std::string>> fixed_clock(const std::string& instant);

// Whether an executable `name` lies in a directory of PATH. Always false on
// Windows: a POSIX tool such as faketime cannot be started from there.
bool on_path(const std::string& name);

// `instant` in local time.
std::tm local_tm(std::time_t instant);

// The system's reasons, as zorva reports them, for a file that does not exist, a
// directory that does not exist, and a file that may not be written.
std::string reason_missing_file();
std::string reason_missing_directory();
std::string reason_denied();

// The file name that the board's name `bytes` (code page 437) stands for, and the
// board's name of `path`: the bytes themselves on POSIX, the characters they
// stand for on Windows.
std::filesystem::path board_name(const std::string& bytes);
std::string board_text(const std::filesystem::path& path);

}  // namespace zorva
