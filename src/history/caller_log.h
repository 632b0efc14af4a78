// The day's caller log, "lastcall.dat": one line per listed call, the newest call
// first. doc/files.md describes its columns.
#pragma once

#include <string_view>

#include "caller/caller_entry.h"
#include "platform/steps.h"
#include "text/column_writer.h"

namespace zorva {

// Today's caller log and yesterday's, beside the program's other data files.
inline constexpr std::string_view kTodayLogPath = "lastcall.dat";
inline constexpr std::string_view kYesterdayLogPath = "yestcall.dat";

// Writes the caller's log line, line end included, on `writer` at column 1: the
// display name, then the city, the times, the speed, the number of calls, the
// node and the level label at their fixed columns. Gives the first failure.
Status format_log_line(ColumnWriter& writer, const CallerEntry& entry);

// Announces the caller on the console, appends the caller's line to today's log
// and rewrites the log with that line first. The rewrite is made only from a whole
// read-back of a log that took the line: when the append or the read-back fails,
// the log stays as it was.
void add_call(Steps& steps, const CallerEntry& entry);

}  // namespace zorva
