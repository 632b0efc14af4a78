#include "history/caller_log.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

// Gathers what a writer writes.
class StringFile : public OutputFile {
 public:
  explicit StringFile(std::string& bytes) : bytes_(bytes) {}
  Status write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  Status sync() override { return {}; }
  Status commit() override { return {}; }

 private:
  std::string& bytes_;
};

// The bytes of the caller's line, line end included.
std::string log_line(const CallerEntry& entry) {
  std::string bytes;
  ColumnWriter line(std::make_unique<StringFile>(bytes), kTodayLogPath);
  // Writes to memory do not fail.
  Status formatted = format_log_line(line, entry);
  Status closed = line.close();
  return bytes;
}

// Appends the caller's line to the log. Gives how many CR bytes the line brought
// when the log took it whole, nothing otherwise.
std::optional<std::size_t> append_line(Steps& steps, const CallerEntry& entry) {
  auto log = ColumnWriter::open_append(steps.files, kTodayLogPath);
  const std::string context = log_context("cannot add the caller to today's log");
  if (!steps.succeeded(log, context)) return std::nullopt;
  const std::string line = log_line(entry);
  if (!steps.succeeded(log->write_text(line), context) ||
      !steps.succeeded(log->sync(), context) ||
      !steps.succeeded(log->close(), context)) {
    return std::nullopt;
  }
  return std::count(line.begin(), line.end(), '\r');
}

// What a whole read-back of the log found.
struct ReadBack {
  std::size_t lines = 0;
  std::string last_line;
  bool mark_before_new_line = false;  // no read reaches the appended line
  bool plain = false;                 // the log's bytes are its lines and CR LF
  std::uint64_t before_last = 0;      // how many bytes stand before the last line
};

// Reads the log through to its end; nothing when it cannot be read whole. A log
// that held no CR before the append of a line bringing `added_crs` of them reads
// with Unix line ends.
std::optional<ReadBack> read_back(Steps& steps, std::size_t added_crs) {
  auto log = TextReader::open(steps.files, kTodayLogPath, added_crs);
  const std::string context = log_context("cannot read back today's log");
  if (!steps.succeeded(log, context)) return std::nullopt;
  ReadBack found;
  while (!log->at_end()) {
    if (found.lines > 0) found.before_last += found.last_line.size() + 2;
    if (!steps.succeeded(log->read_line(found.last_line), context)) return std::nullopt;
    ++found.lines;
  }
  found.plain = log->plain();
  // An append starts at a mark among the last bytes, or else at the end: data
  // that ends at a mark further from the end lies wholly before the new line.
  auto mark = log->mark_followed_by(kAppendSearchLength);
  if (!steps.succeeded(mark, context)) return std::nullopt;
  found.mark_before_new_line = *mark;
  return found;
}

// Rewrites a plain log: its last line, then the bytes before it as they are.
void rewrite_by_copy(Steps& steps, const ReadBack& log, const std::string& context) {
  auto old_log = steps.files.open_input(kTodayLogPath);
  if (!steps.succeeded(old_log, context)) return;
  auto new_log = steps.files.open_output(kTodayLogPath);
  if (!steps.succeeded(new_log, context)) return;
  OutputFile& out = **new_log;
  if (steps.succeeded(out.write(log.last_line + "\r\n"), context) &&
      steps.succeeded(out.copy_from(**old_log, log.before_last), context) &&
      steps.succeeded(out.sync(), context)) {
    steps.succeeded(out.commit(), context);
  }
}

// Rewrites the log with its last line first and the others after it in their
// order. A line that cannot be read again abandons the rewrite.
void rewrite_newest_first(Steps& steps, const ReadBack& log, std::size_t added_crs) {
  const std::string context = log_context("cannot rewrite today's log");
  if (log.mark_before_new_line) {
    steps.succeeded(Status(Error{ErrorCode::kRefused,
                                 "an end-of-file mark stands before the new line"}),
                    context);
    return;
  }
  if (log.plain) return rewrite_by_copy(steps, log, context);
  auto old_log = TextReader::open(steps.files, kTodayLogPath, added_crs);
  if (!steps.succeeded(old_log, context)) return;
  auto new_log = ColumnWriter::open_output(steps.files, kTodayLogPath);
  if (!steps.succeeded(new_log, context)) return;
  if (!steps.succeeded(new_log->write_line(log.last_line), context)) return;
  std::string line;
  for (std::size_t number = 1; number < log.lines; ++number) {
    if (!steps.succeeded(old_log->read_line(line), context)) return;
    if (!steps.succeeded(new_log->write_line(line), context)) return;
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
  const std::optional<std::size_t> added_crs = append_line(steps, entry);
  // The read-back is made even when the append failed: a missing log is still
  // reported. Only a log that took the line and reads back whole is rewritten.
  std::optional<ReadBack> log = read_back(steps, added_crs.value_or(0));
  if (added_crs && log && log->lines > 0) rewrite_newest_first(steps, *log, *added_crs);
}

}  // namespace zorva
