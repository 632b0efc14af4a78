#include "run/run.h"

#include <string>
#include <utility>

#include "caller/door_info.h"
#include "run/bulletin_config.h"

namespace zorva {
namespace {

constexpr std::string_view kTitle = "ZORVA - Who Called Today? bulletin generator";
constexpr std::string_view kVersion = "Version 2.0";

// What the run knows once its setup has been read.
struct Setup {
  BulletinConfig config;
  DoorInfo door;
};

// Reads the configuration and the door information file. Any failure here ends
// the run by the usage rule.
Result<Setup> read_setup(FileSystem& files, std::string_view config_path) {
  if (config_path.empty()) {
    return Error{ErrorCode::kBadName,
                 "no configuration file named on the command line"};
  }
  auto config = read_bulletin_config(files, config_path);
  if (!config) return config.error();
  auto door = read_door_info(files, config->door_file_path);
  if (!door) return door.error();
  return Setup{std::move(*config), std::move(*door)};
}

// The usage rule: the same two lines whatever failed, the real cause on standard
// error.
ExitStatus end_by_usage(Console& console, const Error& cause) {
  console.message({"Configuration file not found."});
  console.message({"USAGE:  ZORVA.EXE [config file]"});
  console.report(cause.message);
  console.finish();
  return ExitStatus::kUsage;
}

void show_banner(Console& console) {
  console.set_colour(Colour::kLightRed);
  console.message({kTitle});
  console.set_colour(Colour::kLightGreen);
  console.message({kVersion});
  console.set_colour(Colour::kYellow);
}

}  // namespace

ExitStatus run(const Platform& platform, std::string_view config_path) {
  Console console(platform.terminal);
  auto setup = read_setup(platform.files, config_path);
  if (!setup) return end_by_usage(console, setup.error());

  show_banner(console);
  // From here on a failing step is passed over and the run goes on.

  console.finish();
  return ExitStatus::kDone;
}

}  // namespace zorva
