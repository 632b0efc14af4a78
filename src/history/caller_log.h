// The day's caller log, "lastcall.dat": one line per listed call, the newest call
// first. doc/files.md describes its columns.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/own_files.h"
#include "caller/caller_entry.h"
#include "platform/env.h"
#include "text/column_writer.h"
#include "text/line_sink.h"

namespace zorva {

// The context of a failure with today's log (kTodayLogPath): `what`, then the
// log's path.
inline std::string today_log_context(std::string_view what) {
  return std::string(what) + ": " + std::string(kTodayLogPath);
}

// Writes the caller's log line, line end included, on `writer` at column 1: the
// display name, then the city, the times, the speed, the number of calls, the
// node and the level label at their fixed columns. Gives the first failure.
Status format_log_line(ColumnWriter& writer, const CallerEntry& entry);

// The caller's line as format_log_line writes it, line end included.
std::string log_line_text(const CallerEntry& entry);

// The caller's name in a line of the log, as format_log_line wrote it: its first
// 17 bytes (the display name's), without the blanks after the name.
std::string name_in_log_line(std::string_view line);

// What add_call did with the caller's line.
struct AddedCall {
  // The line went into today's log: first in it, or at its end when the log could
  // not be rewritten; and it was put on the disk, unless a failure passed over
  // says otherwise. False when it could not be added; a failure said so.
  bool in_log = false;
  // The log now holds exactly the lines handed to newest_first, in that order.
  // Otherwise they are to be dropped (some, or none, were handed over) and the
  // log's lines read from the log.
  bool handed_over = false;

  bool operator==(const AddedCall&) const = default;
};

// Announces the caller on the console and puts the caller's line first in today's
// log: appends it, reads the log back whole and rewrites it with the line first.
// A line that cannot be appended leaves the log as it was; a failed read-back or
// rewrite leaves the line appended at the end, on the disk.
//
// A log with Unix line ends (no CR) is not appended to: it is replaced once, with
// the line first and its own lines after it with CR LF. When that cannot be made,
// the line goes at its end with an LF line end, on the disk, so that the log keeps
// its Unix line ends and holds the call as a log with CR LF would; when not even
// that can be made, the failure ends in "; the call was not listed".
//
// With `newest_first`, the read-back hands it the log's lines as the rewritten log
// holds them, newest first, so that the log need not be read again for them.
AddedCall add_call(Env& env, const CallerEntry& entry,
                   LineSink* newest_first = nullptr);

}  // namespace zorva
