// What lasts from one run to the next besides the caller logs: each node's last
// listed call, in "last" + node + ".dat" (the caller's full name, time of call and
// number of calls), and the date of the board's day, in "date.dat". A new date
// turns today's log into yesterday's.
// doc/files.md describes the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bulletin/own_files.h"
#include "caller/bulletin_config.h"
#include "caller/door_info.h"
#include "platform/env.h"
#include "text/text_reader.h"

namespace zorva {

// The state read at the start of a run. Each field is empty until its read
// succeeds.
struct DayState {
  std::string last_name;    // first item of the node's last-call file
  std::string last_time;    // its second item
  std::string stored_date;  // first item of "date.dat"
  // The third item of the node's last-call file, the number of calls; nothing for
  // a file without one (written before the file kept it).
  std::optional<std::string> last_calls{};
  // The day is not settled: "date.dat" is there but could not be read, or a
  // rollover could not record the new day. The run then neither rolls over nor
  // records the date; the next run tries again.
  bool unsettled = false;
  // "date.dat" holds exactly today's date and its line end: nothing to record.
  bool today_recorded = false;
  // "date.dat" records a day after the clock's: the clock has gone back. The run
  // keeps the recorded day: it neither rolls over nor records the date.
  bool clock_behind = false;
  // The day was rolled over: today's log became yesterday's, or there was none.
  bool rolled_over = false;

  bool operator==(const DayState&) const = default;
};

// The node's last-call file: "last" + node + ".dat" for a node of at most 8
// letters, digits, "-" or "_" (an empty node gives "last.dat"); nothing for any
// other node, which must never become part of a path.
std::optional<std::string> node_file_path(std::string_view node);

// Reads the node's last-call file into `day`, as delimited items. A node that names no
// file is passed over as refused.
void read_last_call(Env& env, const DoorInfo& door, DayState& day);

// Reads "date.dat" into `day`, as a delimited item. It is left open in `date_file`
// (when it could be opened) until the caller closes it after the rollover.
void read_stored_date(Env& env, DayState& day, std::optional<TextReader>& date_file);

// Whether "date.dat", as read into `day`, records a later day than the one of
// `now`, as a readable date ("mm-dd-yyyy"): a clock set back, a computer without
// a real-time clock that started at an old time, a node in another time zone. A
// date that cannot be read as one is no later day.
bool records_later_day(const DayState& day, const LocalTime& now);

// Whether "date.dat" records a later day than the clock's (records_later_day).
// Then it says so on standard error, without failing the run, and marks the day
// as clock_behind.
bool keep_later_day(Env& env, DayState& day);

// Starts a new day: records today's date first, and only once that succeeded keeps
// today's log in the history folder as the stored date's (when the configuration
// keeps days there: history_folder.h), turns it into yesterday's with one rename
// (which leaves today's log as it is when it fails for any reason but its
// absence; the day is rolled_over otherwise) and writes yesterday's bulletin from
// it, dated with the stored date. The rename happens whether or not the log could
// be kept: yesterday's log and bulletin are the board's, the history an addition.
// When the date cannot be recorded, the day becomes unsettled and today's log
// stays as it is.
void roll_over_day(Env& env, const BulletinConfig& config, DayState& day);

// Writes today's date into "date.dat", synced, unless it holds exactly that already;
// whether "date.dat" holds it now.
bool record_date(Env& env, DayState& day);

// Writes the caller's full name, time of call and number of calls (door lines 10,
// 44 and 16) into the node's last-call file, one a line. A node that names no file
// is skipped; read_last_call has reported it.
void record_call(Env& env, const DoorInfo& door);

}  // namespace zorva
