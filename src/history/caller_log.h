// The day's caller log, "lastcall.dat": one line per listed call, the newest call
// first. doc/files.md describes its columns.
#pragma once

#include <string_view>

#include "caller/bulletin_config.h"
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

// Announces the caller on the console, appends the caller's line to today's log
// and rewrites the log with that line first. The rewrite is made only from a whole
// read-back of a log that took the line: when the append or the read-back fails,
// the log stays as it was. A log with Unix line ends (no CR) is not appended to:
// it is replaced once, with the line first and its own lines after it with CR LF,
// or else left as it was.
//
// With `newest_first`, the read-back also hands it the lines of the log as the
// rewrite is to put them, so that they need not be read again. Whether they stand
// is known only at the end: add_call gives true when the log now holds exactly
// the lines handed over, and false when they are to be dropped (none may have
// been handed over then).
bool add_call(Env& env, const CallerEntry& entry, LineSink* newest_first = nullptr);

// Adds the caller to today's log (add_call), then copies the log's lines into
// today's `bulletin` as write_bulletin_records does; the lines come from the
// log's read-back where they can, so that the log is read once less.
void add_call_to_today_bulletin(Env& env, ColumnWriter& bulletin,
                                const BulletinConfig& config, const CallerEntry& entry);

}  // namespace zorva
