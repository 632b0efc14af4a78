// Which callers are left out of the lists: a second run for a call already
// listed, the sysop, callers at the board's own keyboard, and up to three named
// callers, each as the configuration asks.
#pragma once

#include "caller/door_info.h"
#include "history/day_state.h"
#include "platform/console.h"
#include "run/bulletin_config.h"

namespace zorva {

// Whether the caller is listed. When not, shows the one console line of the first
// check that matched, naming the caller by the full name. Every comparison is
// exact: same bytes, same length, case and all.
bool screen_caller(Console& console, const DoorInfo& door, const BulletinConfig& config,
                   const DayState& day);

}  // namespace zorva
