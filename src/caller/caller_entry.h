// What the caller's line in the log shows, derived once for a listed caller from
// the door information, the configuration and the clock.
#pragma once

#include <string>
#include <string_view>

#include "caller/bulletin_config.h"
#include "caller/door_info.h"
#include "platform/clock.h"

namespace zorva {

// The display values of the caller's log line, and today's date for the head of
// today's bulletin. Every field is a text taken from its source unchanged or cut
// to its first characters; nothing is trimmed or padded. Only the two values that
// a caller types, display_name and city, change on the way: each "@", "|" and "%"
// and each control byte in them is a "?" (caller_text), so that the log, both
// bulletins and the last callers carry no caller's code for any board to act on.
struct CallerEntry {
  std::string display_name;  // first 17 bytes of the alias (show_alias "Y") or name
  std::string city;          // first 18 bytes of door line 11
  std::string on_time;       // door line 44, the time of the call, whole
  std::string off_time;      // "hh:mm" of the time of day, rounded to the second
  std::string call_date;     // "mm-dd" of today's date
  std::string speed;         // "LOCAL" for a door line 2 of exactly "0", else line 2
  std::string total_calls;   // door line 16, whole
  std::string node;          // door line 4, whole
  std::string level_label;   // label of the last level pair equal to the security
                             // level; empty when none is

  // The first 17 bytes of the alias or name as the door gave them, for the
  // console, which keeps the "@" (and writes control bytes by its own rule).
  std::string name_as_typed;

  bool operator==(const CallerEntry&) const = default;
};

// `text` with each "@", "|", "%" and each control byte (below 32, and 127)
// written as "?", one byte for one: the bytes that start a board's codes (@X and
// @-codes, pipe codes, %-codes) and the heart codes' Ctrl-C among the control
// bytes.
std::string caller_text(std::string_view text);

// Derives the entry. Reads the clock twice: the time of day first, then the date.
CallerEntry make_caller_entry(const DoorInfo& door, const BulletinConfig& config,
                              Clock& clock);

}  // namespace zorva
