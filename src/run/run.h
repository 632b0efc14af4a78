// One run of zorva: the board runs it once after every call, with the path of its
// configuration file.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "caller/bulletin_config.h"
#include "caller/caller_entry.h"
#include "caller/door_info.h"
#include "caller/screening.h"
#include "history/day_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/result.h"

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

// Reads the configuration file at `config_path`, as the command line names it;
// fails when it names none, and as read_bulletin_config does. Any failure here
// ends a run by the usage rule.
Result<BulletinConfig> read_config(FileSystem& files, std::string_view config_path);

// What a run met and did, as it went, for `zorva --check` to tell: each field is
// empty until the run reaches it.
struct RunRecord {
  std::optional<BulletinConfig> config;  // once read
  std::optional<DoorInfo> door;          // once read
  bool locked = false;                   // the data directory's lock was had
  std::optional<DayState> day;           // as the data-file phase left it
  std::optional<LeftOut> left_out;       // why the caller was left out
  std::optional<CallerEntry> listed;     // the call listed

  // Told of each failure of a step as it is passed over, before the continue
  // rule takes it (`failing`) and after (`failed`); either may be empty.
  std::function<void(const Error&)> failing;
  std::function<void()> failed;
};

// Carries out one run for the configuration file at `config_path` and gives the
// exit status; fills `record`, when given, with what it met and did. A failure before
// the banner prints the usage message, names its cause on standard error and writes
// nothing to disk; so does a run that does not get the data directory's lock, after the
// banner and with exit status 2.
ExitStatus run(const Platform& platform, std::string_view config_path,
               RunRecord* record = nullptr);

// Turns the day without a call (`zorva --new-day`), for the board's nightly event:
// reads the configuration at `config_path` (no door information file), takes the
// lock and, when the day recorded is not today's, does what a first call of the
// day does to the files but list a caller: the rollover, yesterday's bulletin and
// today's bulletin without records. On a day already recorded it changes nothing.
// The console, standard error and exit status are those of run().
ExitStatus run_new_day(const Platform& platform, std::string_view config_path);

}  // namespace zorva
