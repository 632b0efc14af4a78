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

// Appends `line`, the caller's, to the log; whether the log took it whole.
bool append_line(Steps& steps, std::string_view line) {
  auto log = ColumnWriter::open_append(steps.files, kTodayLogPath);
  const std::string context = log_context("cannot add the caller to today's log");
  return steps.succeeded(log, context) &&
         steps.succeeded(log->write_text(line), context) &&
         steps.succeeded(log->sync(), context) &&
         steps.succeeded(log->close(), context);
}

// What a whole read-back of the log found.
struct ReadBack {
  std::size_t lines = 0;
  std::string last_line;
  bool mark_before_new_line = false;  // no read reaches the appended line
  bool plain = false;                 // the log's bytes are its lines and CR LF
  std::uint64_t before_last = 0;      // how many bytes stand before the last line
  bool handed_over = false;           // the lines went to LogLines, newest first
};

// The line that a read-back of a log that took `line` whole at its start finds
// last: what follows the last line end within it.
std::string_view last_line_of(std::string_view line) {
  line.remove_suffix(2);  // its line end
  std::size_t line_end = line.rfind("\r\n");
  return line_end == std::string_view::npos ? line : line.substr(line_end + 2);
}

// Reads the log through to its end; nothing when it cannot be read whole. A log
// that held no CR before the append of a line bringing `added_crs` of them reads
// with Unix line ends. When `first` is the line expected last, `newest_first` takes
// it, then every line before the last as it is read.
std::optional<ReadBack> read_back(Steps& steps, std::size_t added_crs,
                                  std::optional<std::string_view> first,
                                  LogLines* newest_first) {
  auto log = TextReader::open(steps.files, kTodayLogPath, added_crs);
  const std::string context = log_context("cannot read back today's log");
  if (!steps.succeeded(log, context)) return std::nullopt;
  const bool handing_over = first && newest_first;
  if (handing_over) newest_first->take(*first);
  ReadBack found;
  while (!log->at_end()) {
    if (found.lines > 0) {
      found.before_last += found.last_line.size() + 2;
      if (handing_over) newest_first->take(found.last_line);
    }
    if (!steps.succeeded(log->read_line(found.last_line), context)) return std::nullopt;
    ++found.lines;
  }
  found.plain = log->plain();
  // Lines that stand as their bytes read back alike from the rewritten log.
  found.handed_over = handing_over && found.plain && found.last_line == *first;
  // An append starts at a mark among the last bytes, or else at the end: data
  // that ends at a mark further from the end lies wholly before the new line.
  auto mark = log->mark_followed_by(kAppendSearchLength);
  if (!steps.succeeded(mark, context)) return std::nullopt;
  found.mark_before_new_line = *mark;
  return found;
}

// Rewrites a plain log: its last line, then the bytes before it as they are.
bool rewrite_by_copy(Steps& steps, const ReadBack& log, const std::string& context) {
  auto old_log = steps.files.open_input(kTodayLogPath);
  if (!steps.succeeded(old_log, context)) return false;
  auto new_log = steps.files.open_output(kTodayLogPath);
  if (!steps.succeeded(new_log, context)) return false;
  OutputFile& out = **new_log;
  return steps.succeeded(out.write(log.last_line + "\r\n"), context) &&
         steps.succeeded(out.copy_from(**old_log, log.before_last), context) &&
         steps.succeeded(out.sync(), context) && steps.succeeded(out.commit(), context);
}

// Rewrites the log with its last line first and the others after it in their
// order. A line that cannot be read again abandons the rewrite. Whether the log
// was rewritten.
bool rewrite_newest_first(Steps& steps, const ReadBack& log, std::size_t added_crs) {
  const std::string context = log_context("cannot rewrite today's log");
  if (log.mark_before_new_line) {
    steps.succeeded(Status(Error{ErrorCode::kRefused,
                                 "an end-of-file mark stands before the new line"}),
                    context);
    return false;
  }
  if (log.plain) return rewrite_by_copy(steps, log, context);
  auto old_log = TextReader::open(steps.files, kTodayLogPath, added_crs);
  if (!steps.succeeded(old_log, context)) return false;
  auto new_log = ColumnWriter::open_output(steps.files, kTodayLogPath);
  if (!steps.succeeded(new_log, context)) return false;
  if (!steps.succeeded(new_log->write_line(log.last_line), context)) return false;
  std::string line;
  for (std::size_t number = 1; number < log.lines; ++number) {
    if (!steps.succeeded(old_log->read_line(line), context)) return false;
    if (!steps.succeeded(new_log->write_line(line), context)) return false;
  }
  old_log->close();
  return steps.succeeded(new_log->sync(), context) &&
         steps.succeeded(new_log->close(), context);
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

bool add_call(Steps& steps, const CallerEntry& entry, LogLines* newest_first) {
  steps.console.message({"Adding data for ", entry.display_name, " to LASTCALL.DAT."});
  const std::string line = log_line(entry);
  const bool appended = append_line(steps, line);
  const auto added_crs =
      static_cast<std::size_t>(std::count(line.begin(), line.end(), '\r'));
  // The read-back is made even when the append failed: a missing log is still
  // reported. Only a log that took the line and reads back whole is rewritten.
  // The line goes first when the log ended with a line end; the read-back tells.
  std::optional<ReadBack> log =
      appended ? read_back(steps, added_crs, last_line_of(line), newest_first)
               : read_back(steps, 0, std::nullopt, nullptr);
  if (!appended || !log || log->lines == 0) return false;
  return rewrite_newest_first(steps, *log, added_crs) && log->handed_over;
}

}  // namespace zorva
