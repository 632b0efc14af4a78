// One run of zorva: the board runs it once after every call, with the path of its
// configuration file.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace zorva {

// What a run works through: its files, its clock and its console.
struct Platform {
  FileSystem& files;
  Clock& clock;
  Terminal& terminal;
};

// The process's exit status.
enum class ExitStatus {
  kDone = 0,        // the run reached its end and every step did its work
  kUsage = 1,       // the configuration or the door information could not be read
  kStepFailed = 2,  // the run reached its end, but a step failed and was passed over
};

// Carries out one run for the configuration file at `config_path` and gives the
// exit status. A failure before the banner prints the usage message, names its
// cause on standard error and writes nothing to disk; so does a run that does not
// get the data directory's lock, after the banner and with exit status 2.
ExitStatus run(const Platform& platform, std::string_view config_path);

}  // namespace zorva
