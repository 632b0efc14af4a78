// The calls that the "Last Callers" bulletin lists, newest first and across days,
// kept in "callers.dat" beside the caller logs. The file is the only record of
// them: nothing is derived from the logs, so the list survives the change of day,
// a log edited by hand and days without calls. doc/files.md describes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.h"
#include "bulletin/own_files.h"
#include "caller/bulletin_config.h"
#include "caller/caller_entry.h"
#include "platform/env.h"

namespace zorva {

// The call of `entry` on `date` ("mm-dd-yyyy") as callers.dat keeps it: the
// caller's line as today's log gets it, without its line end. A time of call
// longer than its seven columns (38 to 44) is cut to them, so that the line is
// never broken in two.
RecentCall recent_call(const CallerEntry& entry, std::string_view date);

// The line of callers.dat for `call`: its date, a blank and its line.
std::string recent_call_text(const RecentCall& call);

// A line of callers.dat read as a call; nothing when it does not begin with a date
// (two digits, "-", two digits, "-", four digits) and a blank.
std::optional<RecentCall> read_recent_call(std::string_view text);

// Puts the listed call of `entry` on `date` ("mm-dd-yyyy", the board's day) first
// among the last callers, when item 25 of the configuration names their bulletin
// (otherwise nothing is read or written): reads the calls of callers.dat, replaces
// it, synced, with this call and the newest of them, last_callers_count in all,
// and then replaces the bulletin with them. When callers.dat cannot be read or
// replaced, both files stay as they are.
void add_to_recent_callers(Env& env, const BulletinConfig& config,
                           const CallerEntry& entry, std::string_view date);

}  // namespace zorva
