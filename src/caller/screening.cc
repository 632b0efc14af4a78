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

// Whether this run is for the node's last call.
bool is_repeat(const DoorInfo& door, const LastCall& last) {
  return last.name == door.line(DoorLine::kFullName) &&
         last.time == door.line(DoorLine::kCallTime) &&
         (!last.calls || *last.calls == door.line(DoorLine::kTotalCalls));
}

// The first check that leaves the caller out, in the order they are made.
std::optional<Reason> first_match(const DoorInfo& door, const BulletinConfig& config,
                                  const LastCall& last) {
  const std::string& name = door.line(DoorLine::kFullName);
  const std::string& sysop = door.line(DoorLine::kSysopName);
  if (is_repeat(door, last)) return kDuplicate;
  if (is_on(config.exclude_sysop) &&
      (name == sysop || door.line(DoorLine::kAlias) == sysop)) {
    return kSysop;
  }
  if (is_on(config.exclude_local) && door.line(DoorLine::kComPort) == "COM0:") {
    return kLocalLogin;
  }
  if (name == config.excluded_name_1 || name == config.excluded_name_2 ||
      name == config.excluded_name_3) {
    return kExcluded;
  }
  return std::nullopt;
}

}  // namespace

bool screen_caller(Console& console, const DoorInfo& door, const BulletinConfig& config,
                   const LastCall& last) {
  std::optional<Reason> reason = first_match(door, config, last);
  if (!reason) return true;
  console.message({reason->opening, door.line(DoorLine::kFullName), reason->closing});
  return false;
}

}  // namespace zorva
