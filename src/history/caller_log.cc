#include "history/caller_log.h"

#include <optional>
#include <string>
#include <utility>

#include "text/text_reader.h"

namespace zorva {
namespace {

// A right-aligned field of the log line: present only when it is `shortest` to
// `longest` bytes long, and then ending in column `last`.
struct AlignedField {
  std::size_t shortest;
  std::size_t longest;
  int last;

  // The tab stop before a field of `length` bytes; nothing when it is left out.
  std::optional<int> stop(std::size_t length) const {
    if (length < shortest || length > longest) return std::nullopt;
    return last + 1 - static_cast<int>(length);
  }
};

constexpr AlignedField kSpeed{3, 5, 56};
constexpr AlignedField kTotalCalls{1, 4, 61};
constexpr AlignedField kNode{1, 2, 65};

// Keeps the first failure of a sequence of writes.
class FirstFailure {
 public:
  void add(Status status) {
    if (first_.ok() && !status.ok()) first_ = std::move(status);
  }
  Status take() { return std::move(first_); }

 private:
  Status first_;
};

std::string log_context(std::string_view what) {
  return std::string(what) + ": " + std::string(kTodayLogPath);
}

// Appends the caller's line to the log; whether the log took it whole.
bool append_line(Steps& steps, const CallerEntry& entry) {
  auto log = ColumnWriter::open_append(steps.files, kTodayLogPath);
  const std::string context = log_context("cannot add the caller to today's log");
  if (!steps.succeeded(log, context)) return false;
  return steps.succeeded(format_log_line(*log, entry), context) &&
         steps.succeeded(log->sync(), context) &&
         steps.succeeded(log->close(), context);
}

// What a whole read-back of the log found.
struct ReadBack {
  std::size_t lines = 0;
  std::string last_line;
};

// Reads the log through to its end; nothing when it cannot be read whole.
std::optional<ReadBack> read_back(Steps& steps) {
  auto log = TextReader::open(steps.files, kTodayLogPath);
  const std::string context = log_context("cannot read back today's log");
  if (!steps.succeeded(log, context)) return std::nullopt;
  ReadBack found;
  while (!log->at_end()) {
    auto line = log->read_line();
    if (!steps.succeeded(line, context)) return std::nullopt;
    ++found.lines;
    found.last_line = std::move(*line);
  }
  return found;
}

// Rewrites the log with its last line first and the others after it in their
// order. A line that cannot be read again abandons the rewrite.
void rewrite_newest_first(Steps& steps, const ReadBack& log) {
  const std::string context = log_context("cannot rewrite today's log");
  auto old_log = TextReader::open(steps.files, kTodayLogPath);
  if (!steps.succeeded(old_log, context)) return;
  auto new_log = ColumnWriter::open_output(steps.files, kTodayLogPath);
  if (!steps.succeeded(new_log, context)) return;
  if (!steps.succeeded(new_log->write_line(log.last_line), context)) return;
  for (std::size_t number = 1; number < log.lines; ++number) {
    auto line = old_log->read_line();
    if (!steps.succeeded(line, context)) return;
    if (!steps.succeeded(new_log->write_line(*line), context)) return;
  }
  old_log->close();
  if (steps.succeeded(new_log->sync(), context)) {
    steps.succeeded(new_log->close(), context);
  }
}

}  // namespace

Status format_log_line(ColumnWriter& writer, const CallerEntry& entry) {
  FirstFailure result;
  result.add(writer.write_text(entry.display_name));
  result.add(writer.tab_to(18));
  result.add(writer.write_text(entry.city));
  result.add(writer.tab_to(38));
  result.add(writer.write_text(entry.on_time));
  result.add(writer.tab_to(45));
  result.add(writer.write_text(entry.off_time));
  const std::pair<const std::string&, AlignedField> aligned[] = {
      {entry.speed, kSpeed}, {entry.total_calls, kTotalCalls}, {entry.node, kNode}};
  for (const auto& [text, field] : aligned) {
    std::optional<int> stop = field.stop(text.size());
    if (!stop) continue;
    result.add(writer.tab_to(*stop));
    result.add(writer.write_text(text));
  }
  result.add(writer.tab_to(68));
  result.add(writer.write_line(entry.level_label));
  return result.take();
}

void add_call(Steps& steps, const CallerEntry& entry) {
  steps.console.message({"Adding data for ", entry.display_name, " to LASTCALL.DAT."});
  const bool appended = append_line(steps, entry);
  // The read-back is made even when the append failed: a missing log is still
  // reported. Only a log that took the line and reads back whole is rewritten.
  std::optional<ReadBack> log = read_back(steps);
  if (appended && log && log->lines > 0) rewrite_newest_first(steps, *log);
}

}  // namespace zorva
