#include "history/caller_log.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "history/log_rewrite.h"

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

// The context of a failure to add the caller's line to today's log.
std::string add_context() {
  return today_log_context("cannot add the caller to today's log");
}

// Appends `line`, the caller's, to the log; whether the log took it whole. The
// append is not synced: the rewrite that follows is synced and takes its place, so
// a run that reports the call listed has it on the disk either way. When the log
// is not rewritten, sync_append() puts the append on the disk.
bool append_line(Env& env, std::string_view line) {
  auto log = ColumnWriter::open_append(env.files, kTodayLogPath);
  const std::string context = add_context();
  return env.succeeded(log, context) && env.succeeded(log->write_text(line), context) &&
         env.succeeded(log->close(), context);
}

// Puts the log as the append left it on the disk: the caller's line stays in it,
// at the end, when no rewrite took the log's place.
void sync_append(Env& env) {
  auto log = env.files.open_append(kTodayLogPath);
  const std::string context = add_context();
  if (env.succeeded(log, context) && env.succeeded((*log)->sync(), context))
    env.succeeded((*log)->commit(), context);
}

std::size_t crs_in(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\r'));
}

// Rewrites the log that took a line bringing `added_crs` CRs and was read back as
// `log`, with the line first; whether it was rewritten. A log that took the line reads
// back at least that line, unless a mark stands before it; the rewrite refuses that
// log.
bool rewrite_read_back(Env& env, const OpenLog& open, const ReadBack& log,
                       std::size_t added_crs, RewriteWhileRead& rewrite) {
  return (log.lines > 0 || log.mark_before_new_line) &&
         rewrite_newest_first(env, open, log, added_crs, rewrite);
}

// Appends `line` in its Unix form to today's log, when it still has Unix line
// ends, and puts it on the disk; whether the log holds the line. The log is looked
// at again: a rewrite whose replacement took the log's place before it failed (its
// directory could not be synced) has put the line first already. A failure says
// that the call was not listed: its line is in no file.
bool append_unix_line(Env& env, std::string_view line) {
  Result<std::optional<UnixLog>> log = find_unix_log(env.files, line);
  Status added;
  if (!log) {
    added = log.error();
  } else if (!*log) {
    return true;  // rewritten with CR LF after all
  } else if (!(*log)->takes_unix_line) {
    added = Error{ErrorCode::kRefused, "a CR after the end-of-file mark would stay"};
  } else {
    auto file = env.files.open_append(kTodayLogPath);
    if (!file) added = file.error();
    if (added) added = (*file)->write(unix_form(line));
    if (added) added = (*file)->sync();
    if (added) added = (*file)->commit();
  }
  if (added) return true;
  Error error = added.error().within(add_context());
  error.message += "; the call was not listed";
  env.failures.pass_over(error);
  return false;
}

// Puts `line` first in `log`, a log with Unix line ends: one replacement, made
// from the log as the append would leave it, writes the line and then every old
// line with CR LF. When that cannot be made, the line goes at the log's end in
// its Unix form. Whether the log holds the line.
bool add_to_unix_log(Env& env, std::string_view line, const UnixLog& log) {
  const OpenLog open = open_log_appended(env.files, log, line);
  RewriteWhileRead unused(last_line_of(line));
  std::optional<ReadBack> found =
      read_back(env, open, crs_in(line), last_line_of(line), nullptr);
  if (found && rewrite_read_back(env, open, *found, crs_in(line), unused)) return true;
  return append_unix_line(env, line);
}

}  // namespace

std::string log_line_text(const CallerEntry& entry) {
  std::string bytes;
  ColumnWriter line(std::make_unique<StringFile>(bytes), kTodayLogPath);
  // Writes to memory do not fail.
  Status formatted = format_log_line(line, entry);
  Status closed = line.close();
  return bytes;
}

std::string name_in_log_line(std::string_view line) {
  std::string name(line.substr(0, 17));
  while (name.ends_with(' ')) name.pop_back();
  return name;
}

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

AddedCall add_call(Env& env, const CallerEntry& entry, LineSink* newest_first) {
  env.console.message({"Adding data for ", entry.name_as_typed, " to LASTCALL.DAT."});
  const std::string line = log_line_text(entry);
  // A log with Unix line ends would read as one line with the CR LF line appended
  // and not yet rewritten: it is not appended to, but changes in one replacement,
  // made from the log as the append would leave it, so that a run cut short
  // leaves it as it was.
  bool was_empty = false;
  Result<std::optional<UnixLog>> unix_log = find_unix_log(env.files, line, &was_empty);
  if (!env.succeeded(unix_log, add_context())) return {};
  if (*unix_log) return {.in_log = add_to_unix_log(env, line, **unix_log)};
  const OpenLog open = open_today_log(env.files);
  const bool appended = append_line(env, line);
  // A log that was empty holds the line alone, with its CR LF: it reads as it
  // stands, and not as a log with Unix line ends that the line's CRs came into.
  const std::size_t added_crs = was_empty ? 0 : crs_in(line);
  // The read-back is made even when the append failed: a missing log is still
  // reported. Only a log that took the line and reads back whole is rewritten.
  // The line goes first when the log ended with a line end; the read-back tells.
  // A log that reads as it stands is rewritten from the same reads.
  RewriteWhileRead rewrite(last_line_of(line));
  std::optional<ReadBack> log =
      appended
          ? read_back(env, open, added_crs, last_line_of(line), newest_first, &rewrite)
          : read_back(env, open, 0, std::nullopt, nullptr);
  const bool rewritten =
      appended && log && rewrite_read_back(env, open, *log, added_crs, rewrite);
  if (appended && !rewritten) sync_append(env);
  return {.in_log = appended, .handed_over = rewritten && log->handed_over};
}

}  // namespace zorva
