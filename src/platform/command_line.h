// The program's command line: the path of the configuration file, or `--new-day`
// or `--check` and that path.
#pragma once

#include <string>

namespace zorva {

// The configuration path from the command line: the arguments after the program's
// name joined with one blank between them, with the blanks at the start dropped.
// Empty when there are none.
std::string config_path_from_arguments(int argc, const char* const* argv);

// What a command line asks zorva to do.
enum class Mode {
  kRun,     // the run after a call: `CONFIG`
  kNewDay,  // the day turns without a call: `--new-day CONFIG`
  kCheck,   // what a run would do, told without writing: `--check CONFIG`
};

struct CommandLine {
  // An option counts only as the first of exactly two arguments; anywhere else,
  // `--new-day` and `--check` are part of a path.
  Mode mode = Mode::kRun;
  // The configuration path: CONFIG after the option, and otherwise every argument
  // (config_path_from_arguments).
  std::string config_path;

  bool operator==(const CommandLine&) const = default;
};

// Reads `argc` and `argv` as the program's command line, argv[0] its name.
CommandLine read_command_line(int argc, const char* const* argv);

// This process's command line, as the system hands it over: on POSIX from `argc`
// and `argv`; on Windows from the command line read as wide characters and given
// in code page 437, `argc` and `argv` passed over.
CommandLine native_command_line(int argc, char** argv);

}  // namespace zorva
