// Runs a program as a board would, for the tests of what zorva's binary and its
// scripts do: a process of its own in a given directory, standard input empty,
// standard output and error kept.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace zorva {

struct ProcessOutcome {
  int exit_status = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// This process's environment without the variables that `drop` starts, followed
// by `added` ("NAME=value" each).
inline std::vector<std::string> environment_with(const std::vector<std::string>& added,
                                                 const std::string& drop = "\n") {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (!variable.starts_with(drop)) environment.push_back(variable);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

// Where run_process sends the process's standard output.
enum class Output {
  kFile,  // a file, read back into ProcessOutcome::out
  // A pipe whose reader has gone before the process starts: every write to it
  // fails, or raises SIGPIPE, which the process gets with its default action.
  kClosedPipe,
};

// Runs `command`, its first word looked up on PATH, in `directory` with
// `environment`, and waits for it. Its output goes through files in `scratch`.
inline ProcessOutcome run_process(std::vector<std::string> command,
                                  std::vector<std::string> environment,
                                  const std::filesystem::path& directory,
                                  const std::filesystem::path& scratch,
                                  Output output = Output::kFile) {
  const std::filesystem::path out = scratch / "process.out";
  const std::filesystem::path err = scratch / "process.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The signals' actions as a board would leave them, whatever this process does.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int pipe_ends[2] = {-1, -1};
  if (output == Output::kClosedPipe) {
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
    close(pipe_ends[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> argv, envp;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (spawned != 0) return {};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          output == Output::kFile ? read(out) : "", read(err)};
}

}  // namespace zorva
