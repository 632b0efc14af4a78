#include "history/recent_callers.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "history/caller_log.h"
#include "text/column_writer.h"
#include "text/text_reader.h"

namespace zorva {
namespace {

// The columns of the time of call in a caller's line: from 38 up to the time the
// caller left, in column 45.
constexpr std::size_t kOnTimeColumns = 7;

constexpr std::string_view kDatePattern = "99-99-9999";
constexpr char kAfterDate = ' ';

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool begins_with_date(std::string_view text) {
  if (text.size() <= kDatePattern.size() || text[kDatePattern.size()] != kAfterDate)
    return false;
  for (std::size_t i = 0; i < kDatePattern.size(); ++i) {
    if (kDatePattern[i] == '9' ? !is_digit(text[i]) : text[i] != kDatePattern[i])
      return false;
  }
  return true;
}

std::string context(std::string_view what) {
  return std::string(what) + ": " + std::string(kLastCallersStatePath);
}

// Reads the calls of callers.dat after those in `calls` until it holds `most`;
// whether it read them, as a missing file does. A line that is no call (a line
// too long to hold among them) is passed over.
bool read_recent_calls(Env& env, std::size_t most, std::vector<RecentCall>& calls) {
  const std::string read_context = context("cannot read the last callers");
  auto file = TextReader::open(env.files, kLastCallersStatePath);
  if (!env.succeeded(file, read_context))
    return file.error().code == ErrorCode::kNotFound;
  std::string text;
  bool whole = true;
  while (whole && calls.size() < most && !file->at_end()) {
    Status read = file->read_line(text);
    if (!read && read.error().code == ErrorCode::kTooLong) continue;
    whole = env.succeeded(read, read_context);
    if (!whole) break;
    if (std::optional<RecentCall> call = read_recent_call(text))
      calls.push_back(std::move(*call));
  }
  file->close();
  return whole;
}

// Replaces callers.dat with `calls`, synced: it holds what no other file can give
// back. Whether callers.dat holds them now.
bool write_recent_calls(Env& env, const std::vector<RecentCall>& calls) {
  const std::string write_context = context("cannot keep the last callers");
  auto file = ColumnWriter::open_output(env.files, kLastCallersStatePath);
  if (!env.succeeded(file, write_context)) return false;
  for (const RecentCall& call : calls) {
    if (!env.succeeded(file->write_line(recent_call_text(call)), write_context))
      return false;
  }
  return env.succeeded(file->sync(), write_context) &&
         env.succeeded(file->close(), write_context);
}

}  // namespace

RecentCall recent_call(const CallerEntry& entry, std::string_view date) {
  CallerEntry shown = entry;
  if (shown.on_time.size() > kOnTimeColumns) shown.on_time.resize(kOnTimeColumns);
  std::string line = log_line_text(shown);
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  return {std::string(date), std::move(line)};
}

std::string recent_call_text(const RecentCall& call) {
  return call.date + kAfterDate + call.line;
}

std::optional<RecentCall> read_recent_call(std::string_view text) {
  if (!begins_with_date(text)) return std::nullopt;
  return RecentCall{std::string(text.substr(0, kDatePattern.size())),
                    std::string(text.substr(kDatePattern.size() + 1))};
}

void add_to_recent_callers(Env& env, const BulletinConfig& config,
                           const CallerEntry& entry, std::string_view date) {
  if (config.last_callers_path.empty()) return;
  const auto most = static_cast<std::size_t>(
      std::clamp(config.last_callers_count, 1, kMaxLastCallers));
  std::vector<RecentCall> calls = {recent_call(entry, date)};
  if (!read_recent_calls(env, most, calls) || !write_recent_calls(env, calls)) return;
  write_last_callers_bulletin(env, config, calls);
}

}  // namespace zorva
