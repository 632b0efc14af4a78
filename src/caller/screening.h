// Which callers are left out of the lists: a second run for a call already
// listed, the sysop, callers at the board's own keyboard, and up to three named
// callers, each as the configuration asks.
#pragma once

#include <optional>
#include <string>

#include "caller/bulletin_config.h"
#include "caller/door_info.h"
#include "platform/console.h"

namespace zorva {

// The last call listed on the caller's node, as its last-call file holds it;
// empty fields when there is none.
struct LastCall {
  std::string name;  // the caller's full name
  std::string time;  // the time of the call
  // The caller's number of calls then; nothing for a file of two lines, written
  // before the node's file kept it.
  std::optional<std::string> calls{};
};

// Why a caller is left out: the check that matched.
enum class LeftOut {
  kRepeat,      // a second run for the node's last call
  kSysop,       // item 7: the sysop
  kLocalLogin,  // item 8: a call at the board's own keyboard
  kExcluded,    // items 9 to 11: a name never listed
};

// The first check that leaves the caller out, in the order they are made; nothing
// when the caller is listed. The sysop checks match only when door line 35, the
// sysop's name, is not empty. A repeat run is one for the node's last call: the
// same name, time of call and, where the node's file holds it, number of calls (a
// board raises it on every call, so that two calls at the same time of a 12-hour
// clock are told apart). Every comparison is exact: same bytes, same length, case
// and all.
std::optional<LeftOut> left_out(const DoorInfo& door, const BulletinConfig& config,
                                const LastCall& last);

// Why the caller is left out (left_out), nothing when listed. When left out,
// shows the one console line of the check that matched, naming the caller by the
// full name.
std::optional<LeftOut> screen_call(Console& console, const DoorInfo& door,
                                   const BulletinConfig& config, const LastCall& last);

// Whether the caller is listed (left_out). When not, shows the one console line of
// the check that matched, naming the caller by the full name.
bool screen_caller(Console& console, const DoorInfo& door, const BulletinConfig& config,
                   const LastCall& last);

}  // namespace zorva
