// The day's caller log, "lastcall.dat": one line per listed call, the newest call
// first. doc/files.md describes its columns.
#pragma once

#include <string_view>

#include "caller/caller_entry.h"
#include "history/log_paths.h"
#include "platform/env.h"
#include "text/column_writer.h"
#include "text/line_sink.h"

namespace zorva {

// Writes the caller's log line, line end included, on `writer` at column 1: the
// display name, then the city, the times, the speed, the number of calls, the
// node and the level label at their fixed columns. Gives the first failure.
Status format_log_line(ColumnWriter& writer, const CallerEntry& entry);

// Announces the caller on the console and puts the caller's line first in today's
// log: appends it, reads the log back whole and rewrites it with the line first.
// A line that cannot be appended leaves the log as it was; a failed read-back or
// rewrite leaves the line appended at the end, on the disk. A log with Unix line
// ends (no CR) is not appended to: it is replaced once, with the line first and
// its own lines after it with CR LF, or else left as it was.
//
// With `newest_first`, the read-back hands it the log's lines as the rewritten log
// holds them, newest first, so that the log need not be read again for them.
struct AddedCall {
  // The caller's line reached the log: its append succeeded, or a log with Unix
  // line ends was replaced with it. (A later failure changes nothing.)
  bool in_log = false;
  // The log now holds exactly the lines handed over; when false they are to be
  // dropped (some, or none, were handed over) and the log's lines read from it.
  bool handed_over = false;
};
AddedCall add_call(Env& env, const CallerEntry& entry,
                   LineSink* newest_first = nullptr);

}  // namespace zorva
