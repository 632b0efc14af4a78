// `zorva --check CONFIG`: what a run would do now, and what stands in its way, for
// a sysop setting zorva up, told without writing anything.
#pragma once

#include <string_view>

#include "run/run.h"

namespace zorva {

// Reads the configuration file at `config_path` and its door information file as
// a run would, and the state a run would find in the data directory, and says on
// standard output, one plain line each, what a run would do now: the data
// directory, whether the caller is listed or which rule leaves the caller out,
// whether the day turns and why, and every file the run would create, replace or
// rename, with its full path. Each problem it sees, in those files or in the
// files and directories that runs write, is a line of its own that starts with
// "problem: "; what is worth knowing but harms no run starts with "note: ". It
// writes, creates, renames and removes nothing, takes no lock and makes no lock
// file. Exit status: kDone when it saw no problem, kUsage when a run would end with
// the usage message (the configuration or the door information file cannot be
// read), kStepFailed for any other problem.
ExitStatus check(const Platform& platform, std::string_view config_path);

}  // namespace zorva
