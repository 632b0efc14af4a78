#include <fcntl.h>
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

// The environment for the processes the tests start. faketime preloads its library
// ahead of the sanitizer runtime of a sanitized zorva, which would then refuse to
// start. Under qemu-user the library belongs to the emulator, which then fixes the
// clock of the program it runs, and not to that program.
std::vector<std::string> child_environment() {
  std::vector<std::string> environment;
  if (!std::string(ZORVA_EMULATOR).empty())
    environment.push_back("QEMU_UNSET_ENV=LD_PRELOAD");
  std::string sanitizer_options = "ASAN_OPTIONS=verify_asan_link_order=0";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (variable.starts_with("ASAN_OPTIONS=")) {
      sanitizer_options = variable + ":verify_asan_link_order=0";
    } else {
      environment.push_back(variable);
    }
  }
  environment.push_back(sanitizer_options);
  return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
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
                         const std::filesystem::path& err) {
  std::vector<std::string> words = command;
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> environment = child_environment();
  std::vector<char*> envp = pointers(environment);
  pid_t pid = fork();
  if (pid == 0) {
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  return {pid};
}

int wait_child(const ChildProcess& child) {
  int status = 0;
  while (waitpid(static_cast<pid_t>(child.id), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

std::vector<std::string> lock_files() { return {}; }

}  // namespace zorva
