// What the binary tests need of the system they run on: a fresh directory, a
// program started as a board starts zorva, the local time, and the system's words
// for the failures zorva reports.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorva {

// A started process; `id` is -1 when it could not be started.
struct ChildProcess {
  long long id = -1;
  void* handle = nullptr;  // on Windows, the process's handle
};

// The words in front of the zorva binary in a command that starts it: the
// emulator that runs a cross-built one (ZORVA_EMULATOR, its words joined by "|"),
// none for a native build or under Wine.
std::vector<std::string> emulator_words();

// A new empty directory in the system's temporary directory, its name starting
// with `prefix`.
std::filesystem::path make_temporary_directory(const std::string& prefix);

// Starts `command` in `directory`, its first word looked up on PATH unless it
// holds a slash, with standard input empty and standard output and error going to
// the files `out` and `err`, and the variables `environment` ("NAME=value") in
// place of those of the same name in this process's environment.
ChildProcess start_child(const std::vector<std::string>& command,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& out,
                         const std::filesystem::path& err,
                         const std::vector<std::string>& environment = {});

// Waits for `child` to end: its exit status, -1 when it did not exit normally.
int wait_child(const ChildProcess& child);

// Ends `child` at once, as a kill -9 would; nothing when it has ended already.
// Valid until wait_child has been called for it.
void kill_child(const ChildProcess& child);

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
