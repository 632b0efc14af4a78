#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "test_system.h"

extern char** environ;

namespace zorva {
namespace {

// The environment for the processes the tests start: this process's, changed by
// `changes` as start_child says. A preloaded libfaketime comes ahead of the
// sanitizer runtime of a sanitized zorva, which would then refuse to start. Under
// qemu-user the library belongs to the emulator, which then fixes the clock of
// the program it runs, and not to that program.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> environment;
  if (!std::string(ZORVA_EMULATOR).empty())
    environment.push_back("QEMU_UNSET_ENV=LD_PRELOAD");
  std::string sanitizer_options = "ASAN_OPTIONS=verify_asan_link_order=0";
  auto changed = [&changes](const std::string& variable) {
    return std::any_of(changes.begin(), changes.end(), [&variable](const auto& change) {
      if (change.ends_with('*')) {
        return variable.starts_with(change.substr(0, change.size() - 1));
      }
      return variable.starts_with(change.substr(0, change.find('=') + 1));
    });
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (variable.starts_with("ASAN_OPTIONS=")) {
      sanitizer_options = variable + ":verify_asan_link_order=0";
    } else if (!changed(variable)) {
      environment.push_back(variable);
    }
  }
  environment.push_back(sanitizer_options);
  for (const std::string& change : changes) {
    if (!change.ends_with('*')) environment.push_back(change);
  }
  return environment;
}

// Removes what libfaketime keeps in shared memory for the process `pid`. The
// library makes two entries named after the process when it starts and removes
// them when the process exits; a killed process leaves them, and a later process
// that gets the same id and preloads the library then fails at its start.
void remove_faketime_entries(pid_t pid) {
  const std::string id = std::to_string(pid);
  shm_unlink(("/faketime_shm_" + id).c_str());
  sem_unlink(("/faketime_sem_" + id).c_str());
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// A child that could not be started because `call` failed.
ChildProcess failed(const char* call) {
  ChildProcess child;
  child.failure = std::string(call) + ": " + std::strerror(errno);
  return child;
}

}  // namespace

std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  const std::string emulator = ZORVA_EMULATOR;
  for (std::size_t start = 0; start < emulator.size();) {
    std::size_t end = std::min(emulator.find('|', start), emulator.size());
    words.push_back(emulator.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::filesystem::path make_temporary_directory(const std::string& prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

ChildProcess start_child(const std::vector<std::string>& command,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& out,
                         const std::filesystem::path& err,
                         const std::vector<std::string>& added, ChildOutput output) {
  std::vector<std::string> words = command;
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> environment = child_environment(added);
  std::vector<char*> envp = pointers(environment);
  int pipe_ends[2] = {-1, -1};
  if (output == ChildOutput::kClosedPipe) {
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return failed("pipe2");
    close(pipe_ends[0]);
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Entries named after this process can only be a dead process's.
    remove_faketime_entries(getpid());
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    int out_fd = output == ChildOutput::kClosedPipe
                     ? pipe_ends[1]
                     : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in_fd = open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || in_fd < 0 || chdir(directory.c_str()) != 0)
      _exit(126);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (pid < 0) return failed("fork");
  ChildProcess child;
  child.id = pid;
  return child;
}

int wait_child(const ChildProcess& child) {
  const auto pid = static_cast<pid_t>(child.id);
  // What the child left of libfaketime is removed while its process id is still
  // its own: a killed child leaves it, and so does every child under qemu-user,
  // which ends without the library's clean-up.
  siginfo_t ended{};
  while (waitid(P_PID, pid, &ended, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) return -1;
  }
  remove_faketime_entries(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void kill_child(const ChildProcess& child) {
  kill(static_cast<pid_t>(child.id), SIGKILL);
}

// libfaketime is preloaded directly, with a stopped clock: no wrapper program
// runs in between, and the library needs no settings beyond these. The time
// comes from the environment, which nothing caches, and the monotonic clock
// stands still with the wall clock, so a run waiting for the lock never runs out
// of time.
std::optional<std::vector<std::string>> fixed_clock(const std::string& instant) {
  const std::string library = ZORVA_LIBFAKETIME;
  if (library.empty() || access(library.c_str(), R_OK) != 0) return std::nullopt;
  return std::vector<std::string>{"LD_PRELOAD=" + library, "FAKETIME=" + instant};
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string directories = path;
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = std::min(directories.find(':', start), directories.size());
    const std::string directory = directories.substr(start, end - start);
    const std::filesystem::path candidate =
        std::filesystem::path(directory.empty() ? "." : directory) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::tm local_tm(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return local;
}

std::string reason_missing_file() { return std::strerror(ENOENT); }
std::string reason_missing_directory() { return std::strerror(ENOENT); }
std::string reason_denied() { return std::strerror(EACCES); }

std::filesystem::path board_name(const std::string& bytes) { return bytes; }
std::string board_text(const std::filesystem::path& path) { return path.string(); }

}  // namespace zorva
