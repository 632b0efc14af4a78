// Where the day's caller log and yesterday's lie: beside the program's other data
// files. doc/files.md describes them.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/own_files.h"

namespace zorva {

// kTodayLogPath and kYesterdayLogPath, with zorva's other files.

// The context of a failure with today's log: `what`, then the log's path.
inline std::string today_log_context(std::string_view what) {
  return std::string(what) + ": " + std::string(kTodayLogPath);
}

}  // namespace zorva
