#include "caller/screening.h"

#include <optional>
#include <string_view>

namespace zorva {
namespace {

// The opening and closing texts of a screened-out caller's console line.
struct Reason {
  std::string_view opening;
  std::string_view closing;
};

constexpr Reason kDuplicate{"Not outputting bulleting for ", ":  Duplicate."};
constexpr Reason kSysop{"Not outputting bulletin for ", ": Sysop."};
constexpr Reason kLocalLogin{"Not outputting bulletin for ", ":  Local Login."};
constexpr Reason kExcluded{"Not outputting bulletin for ", ":  Caller Excluded."};

// The console line of each reason.
const Reason& reason_of(LeftOut why) {
  // Without a default label, a compiler can warn when a new LeftOut value has no case.
  switch (why) {
    case LeftOut::kRepeat:
      return kDuplicate;
    case LeftOut::kSysop:
      return kSysop;
    case LeftOut::kLocalLogin:
      return kLocalLogin;
    case LeftOut::kExcluded:
      break;
  }
  return kExcluded;
}

// Whether this run is for the node's last call.
bool is_repeat(const DoorInfo& door, const LastCall& last) {
  return last.name == door.line(DoorLine::kFullName) &&
         last.time == door.line(DoorLine::kCallTime) &&
         (!last.calls || *last.calls == door.line(DoorLine::kTotalCalls));
}

}  // namespace

std::optional<LeftOut> left_out(const DoorInfo& door, const BulletinConfig& config,
                                const LastCall& last) {
  const std::string& name = door.line(DoorLine::kFullName);
  const std::string& sysop = door.line(DoorLine::kSysopName);
  if (is_repeat(door, last)) return LeftOut::kRepeat;
  // No sysop's name (a shorter DOOR.SYS has none) names no one: an empty line 35
  // would otherwise make every caller without an alias the sysop.
  if (is_on(config.exclude_sysop) && !sysop.empty() &&
      (name == sysop || door.line(DoorLine::kAlias) == sysop)) {
    return LeftOut::kSysop;
  }
  if (is_on(config.exclude_local) && door.line(DoorLine::kComPort) == "COM0:") {
    return LeftOut::kLocalLogin;
  }
  if (name == config.excluded_name_1 || name == config.excluded_name_2 ||
      name == config.excluded_name_3) {
    return LeftOut::kExcluded;
  }
  return std::nullopt;
}

std::optional<LeftOut> screen_call(Console& console, const DoorInfo& door,
                                   const BulletinConfig& config, const LastCall& last) {
  std::optional<LeftOut> reason = left_out(door, config, last);
  if (!reason) return std::nullopt;
  const Reason& said = reason_of(*reason);
  console.message({said.opening, door.line(DoorLine::kFullName), said.closing});
  return reason;
}

bool screen_caller(Console& console, const DoorInfo& door, const BulletinConfig& config,
                   const LastCall& last) {
  return !screen_call(console, door, config, last);
}

}  // namespace zorva
