// The half of test_system.h that is the same on every system.
#include "test_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace zorva {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  // Binary mode keeps CR LF pairs intact on Windows; a stream that did not open equals the end
  // iterator at once, which gives the empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& contents) {
  // The temporary stream is flushed and closed at the end of this statement, so a child started
  // next reads the whole contents.
  std::ofstream(path, std::ios::binary) << contents;
}

TemporaryDirectory::TemporaryDirectory(const std::string& prefix)
    : path_(make_temporary_directory(prefix)) {}

TemporaryDirectory::~TemporaryDirectory() {
  if (path_.empty()) return;
  // What a test made unwritable, or unreadable, is made removable first: Windows
  // removes no file that has the read-only attribute. A symbolic link is left as
  // it is, whatever it names.
  std::error_code failed;
  // Each directory gets its owner's permissions in the loop body, before increment() opens it to
  // descend.
  for (fs::recursive_directory_iterator entry(path_, failed), end;
       !failed && entry != end; entry.increment(failed)) {
    std::error_code ignored;
    // A refusal here goes to its own error code, so that it does not end the loop, which tests
    // `failed`.
    fs::permissions(entry->path(), fs::perms::owner_all,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
  }
  fs::remove_all(path_, failed);
}

std::vector<std::string> zorva_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = emulator_words();
  // Made absolute because the child changes to another directory before the program is looked up.
  command.push_back(fs::absolute(ZORVA_BINARY).string());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

void PrintTo(const ProcessOutcome& outcome, std::ostream* os) {
  *os << "exit status " << outcome.exit_status << ", stdout "
      << testing::PrintToString(outcome.out) << ", stderr "
      << testing::PrintToString(outcome.err);
}

ProcessOutcome run_child(const std::vector<std::string>& command,
                         const fs::path& directory,
                         const std::vector<std::string>& environment,
                         ChildOutput output) {
  // Kept apart from `directory`, so the output files do not add to the entries a test counts
  // there.
  const TemporaryDirectory scratch("zorva-output-");
  if (scratch.path().empty()) {
    ADD_FAILURE() << "no directory for the output of " << command.front();
    return {};
  }
  const fs::path out = scratch.path() / "out";
  const fs::path err = scratch.path() / "err";
  const ChildProcess child =
      start_child(command, directory, out, err, environment, output);
  if (child.id < 0) {
    ADD_FAILURE() << "could not start " << command.front() << ": " << child.failure;
    return {};
  }
  // The files are complete only once the child has ended. With kClosedPipe, `out` is never created
  // on POSIX and reads as empty.
  const int exit_status = wait_child(child);
  return {exit_status, read_file(out), read_file(err)};
}

}  // namespace zorva
