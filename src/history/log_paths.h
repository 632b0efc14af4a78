// Where the day's caller log and yesterday's lie: beside the program's other data
// files. doc/files.md describes them.
#pragma once

#include <string>
#include <string_view>

namespace zorva {

inline constexpr std::string_view kTodayLogPath = "lastcall.dat";
inline constexpr std::string_view kYesterdayLogPath = "yestcall.dat";

// The context of a failure with today's log: `what`, then the log's path.
inline std::string today_log_context(std::string_view what) {
  return std::string(what) + ": " + std::string(kTodayLogPath);
}

}  // namespace zorva
