#include "caller/caller_entry.h"

#include <cstddef>
#include <string_view>

#include "platform/escaped_text.h"

namespace zorva {
namespace {

constexpr std::size_t kNameLength = 17;
constexpr std::size_t kCityLength = 18;
constexpr std::size_t kClockPartLength = 5;  // "hh:mm" of a time, "mm-dd" of a date

// The speed line of a call at the board's own keyboard, and what is shown for it.
constexpr std::string_view kLocalSpeedLine = "0";
constexpr std::string_view kLocalSpeed = "LOCAL";

// The first `length` bytes of `text`, or all of it when shorter.
std::string first(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, length));
}

std::string speed_shown(const DoorInfo& door) {
  const std::string& line = door.line(DoorLine::kSpeed);
  return line == kLocalSpeedLine ? std::string(kLocalSpeed) : line;
}

std::string name_shown(const DoorInfo& door, const BulletinConfig& config) {
  const DoorLine which =
      is_on(config.show_alias) ? DoorLine::kAlias : DoorLine::kFullName;
  return first(door.line(which), kNameLength);
}

std::string level_label(const DoorInfo& door, const BulletinConfig& config) {
  std::string label;
  for (const LevelName& pair : config.level_names) {
    if (pair.level == door.security_level) label = pair.label;
  }
  return label;
}

// Whether a board reads `byte` as the start of one of its codes in the files it
// shows: "@" the @X colours and @-codes (some of which act: @TYPE:file@,
// @HANGUP@, @EXEC:name@), "|" the pipe colours and actions (|00 to |23, |#3,
// |CL), "%" the codes that one board replaces with the viewer's own user name,
// e-mail or IP address (%UN, %UE, %IP).
bool is_code_byte(char byte) { return byte == '@' || byte == '|' || byte == '%'; }

}  // namespace

std::string caller_text(std::string_view text) {
  std::string shown(text);
  mask_control_bytes(shown);
  for (char& byte : shown) {
    if (is_code_byte(byte)) byte = '?';
  }
  return shown;
}

CallerEntry make_caller_entry(const DoorInfo& door, const BulletinConfig& config,
                              Clock& clock) {
  CallerEntry entry;
  entry.off_time = first(time_text(clock.now()), kClockPartLength);
  entry.call_date = first(date_text(clock.now()), kClockPartLength);
  entry.city = caller_text(first(door.line(DoorLine::kCity), kCityLength));
  entry.speed = speed_shown(door);
  entry.name_as_typed = name_shown(door, config);
  entry.display_name = caller_text(entry.name_as_typed);
  entry.level_label = level_label(door, config);
  entry.on_time = door.line(DoorLine::kCallTime);
  entry.total_calls = door.line(DoorLine::kTotalCalls);
  entry.node = door.line(DoorLine::kNode);
  return entry;
}

}  // namespace zorva
