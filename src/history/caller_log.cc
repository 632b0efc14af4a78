#include "history/caller_log.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bulletin/bulletin_writer.h"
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

// Appends `line`, the caller's, to the log; whether the log took it whole. The
// append is not synced: the rewrite that follows is synced and takes its place, so
// a run that reports the call listed has it on the disk either way. When the log
// is not rewritten, sync_append() puts the append on the disk.
bool append_line(Env& env, std::string_view line) {
  auto log = ColumnWriter::open_append(env.files, kTodayLogPath);
  const std::string context = log_context("cannot add the caller to today's log");
  return env.succeeded(log, context) && env.succeeded(log->write_text(line), context) &&
         env.succeeded(log->close(), context);
}

// Puts the log as the append left it on the disk: the caller's line stays in it,
// at the end, when no rewrite took the log's place.
void sync_append(Env& env) {
  auto log = env.files.open_append(kTodayLogPath);
  const std::string context = log_context("cannot add the caller to today's log");
  if (env.succeeded(log, context) && env.succeeded((*log)->sync(), context))
    env.succeeded((*log)->commit(), context);
}

// Opens the log for a read from its first byte.
using OpenLog = std::function<Result<std::unique_ptr<InputFile>>()>;

// Bytes in memory, read as a file.
class BytesFile : public InputFile {
 public:
  explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
  Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, count, buffer.data());
    at_ += count;
    return count;
  }
  Status rewind() override {
    at_ = 0;
    return {};
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// `log` as an append of `line` leaves it: the line overwrites it from its first
// byte 26 among its last bytes, or else follows it.
std::string appended(std::string_view log, std::string_view line) {
  const std::string_view tail =
      log.substr(log.size() - std::min(log.size(), kAppendSearchLength));
  const auto start = static_cast<std::size_t>(append_start(log.size(), tail));
  std::string bytes(log.substr(0, start));
  bytes.append(line);
  if (start + line.size() < log.size()) bytes.append(log.substr(start + line.size()));
  return bytes;
}

// The log as an append of `line` would leave it, when it would then hold no CR
// but the line's: such a log reads with Unix line ends. Nothing when the log is
// missing or keeps a CR of its own. A log that cannot be read through is
// reported, and gives the error.
using MaybeLog = std::optional<std::string>;
Result<MaybeLog> unix_log_appended(Env& env, std::string_view line) {
  auto file = env.files.open_input(kTodayLogPath);
  if (!file && file.error().code == ErrorCode::kNotFound) return MaybeLog();
  const std::string context = log_context("cannot add the caller to today's log");
  if (!env.succeeded(file, context)) return file.error();
  // A CR stays when no byte 26 stands before it, from which an append could
  // overwrite it, or when more bytes follow it than an append searches.
  std::string bytes;
  char buffer[4096];
  std::size_t first_cr = std::string::npos;
  auto cr_stays = [&] {
    return first_cr != std::string::npos &&
           (bytes.find('\x1a') > first_cr ||
            bytes.size() - first_cr > kAppendSearchLength);
  };
  while (!cr_stays()) {
    Result<std::size_t> got = (*file)->read(buffer);
    if (!env.succeeded(got, context)) return got.error();
    if (*got == 0) break;
    if (first_cr == std::string::npos) {
      const std::size_t cr = std::string_view(buffer, *got).find('\r');
      if (cr != std::string_view::npos) first_cr = bytes.size() + cr;
    }
    bytes.append(buffer, *got);
  }
  if (bytes.empty() || cr_stays()) return MaybeLog();
  std::string log = appended(bytes, line);
  if (std::count(log.begin(), log.end(), '\r') >
      std::count(line.begin(), line.end(), '\r'))
    return MaybeLog();
  return MaybeLog(std::move(log));
}

// What a whole read-back of the log found.
struct ReadBack {
  std::size_t lines = 0;
  std::string last_line;
  bool mark_before_new_line = false;  // no read reaches the appended line
  bool plain = false;                 // the log's bytes are its lines and CR LF
  std::uint64_t before_last = 0;      // how many bytes stand before the last line
  bool handed_over = false;           // the lines went to LineSink, newest first
};

// The line that a read-back of a log that took `line` whole at its start finds
// last: what follows the last line end within it.
std::string_view last_line_of(std::string_view line) {
  line.remove_suffix(2);  // its line end
  std::size_t line_end = line.rfind("\r\n");
  return line_end == std::string_view::npos ? line : line.substr(line_end + 2);
}

// The rewrite of the log made from the read-back's own reads: the new line first,
// then every byte read except the last ones, as many as the new line has with its
// line end. When the read-back finds the log plain with the new line last, that is
// the rewrite; otherwise what was written is dropped and the log is rewritten the
// longer way.
class RewriteWhileRead {
 public:
  explicit RewriteWhileRead(std::string_view first)
      : first_(first), held_(first.size() + 2) {}

  // Gives `log` back as a file whose reads are taken here too.
  std::unique_ptr<InputFile> tap(std::unique_ptr<InputFile> log);

  // Opens the rewrite, once the reader has looked at the log's first bytes and it
  // may still read as it stands, and writes what was read so far.
  void start(FileSystem& files) {
    if (spoiled_) return;
    auto file = files.open_output(kTodayLogPath);
    if (file.ok()) {
      new_log_ = std::move(*file);
    } else {
      failure_ = file.error();
    }
    started_ = true;
    // The new line goes out with the first bytes read; it is held back with them
    // only when the log is too short to hold the line, and then not used.
    take(first_ + "\r\n");
    take(read_before_start_);
    read_before_start_.clear();
    take(std::exchange(latest_read_, {}));
  }

  // Whether it holds the rewrite of a log read once, whole, as `found`.
  bool holds(const ReadBack& found) const {
    return started_ && !spoiled_ && found.plain && found.last_line == first_;
  }

  // Makes the rewrite last and puts it in the log's place.
  Status commit() {
    if (failure_) return *failure_;
    if (Status synced = new_log_->sync(); !synced.ok()) return synced;
    return new_log_->commit();
  }

  // Drops what was written, so that the log can be rewritten another way.
  void abandon() { new_log_.reset(); }

  // Called before each read of the log: the reader's block is about to change.
  void before_read() { read_before_start_.append(std::exchange(latest_read_, {})); }

  // Writes all but the last held_ bytes read so far, `bytes` the latest. Before
  // the start, the latest read is kept as the view of the reader's block that it
  // is, and copied only when another read follows first.
  void take(std::string_view bytes) {
    if (spoiled_) return;
    if (!started_) {
      latest_read_ = bytes;
      return;
    }
    if (bytes.size() >= held_) {
      // The held bytes go out with the block's in one write: a write of their own
      // would cost more than the block's.
      write(tail_, bytes.substr(0, bytes.size() - held_));
      tail_.assign(bytes.substr(bytes.size() - held_));
      return;
    }
    tail_.append(bytes);
    if (tail_.size() > held_) {
      write(std::string_view(tail_).substr(0, tail_.size() - held_));
      tail_.erase(0, tail_.size() - held_);
    }
  }

  // Bytes are read again: the rewrite is made the longer way.
  void spoil() {
    spoiled_ = true;
    read_before_start_.clear();
    latest_read_ = {};
  }

 private:
  void write(std::string_view bytes) { write({}, bytes); }
  void write(std::string_view first, std::string_view second) {
    if (failure_ || (first.empty() && second.empty())) return;
    if (Status written = new_log_->write_both(first, second); !written.ok())
      failure_ = written.error();
  }

  std::string first_;
  std::size_t held_;  // the new line's bytes, line end included
  std::unique_ptr<OutputFile> new_log_;
  std::string read_before_start_;  // read before the start, and then read over
  std::string_view latest_read_;   // the reader's block, read before the start
  std::string tail_;  // the last bytes read, up to held_ of them, not yet written
  std::optional<Error> failure_;
  bool started_ = false;
  bool spoiled_ = false;
};

// The log as the read-back reads it, its reads passed on to the rewrite as well.
class TappedLog : public InputFile {
 public:
  TappedLog(std::unique_ptr<InputFile> log, RewriteWhileRead& rewrite)
      : log_(std::move(log)), rewrite_(rewrite) {}

  // The reader leaves a block as it was read until its next read.
  Result<std::size_t> read(std::span<char> buffer) override {
    rewrite_.before_read();
    Result<std::size_t> got = log_->read(buffer);
    if (got.ok()) rewrite_.take({buffer.data(), *got});
    return got;
  }

  Status rewind() override {
    rewrite_.spoil();
    return log_->rewind();
  }

 private:
  std::unique_ptr<InputFile> log_;
  RewriteWhileRead& rewrite_;
};

std::unique_ptr<InputFile> RewriteWhileRead::tap(std::unique_ptr<InputFile> log) {
  return std::make_unique<TappedLog>(std::move(log), *this);
}

// Reads the log through to its end; nothing when it cannot be read whole. A log
// that held no CR before the append of a line bringing `added_crs` of them reads
// with Unix line ends. When `first` is the line expected last, `newest_first` takes
// it, then every line before the last as it is read; `rewrite` takes every byte
// read.
std::optional<ReadBack> read_back(Env& env, const OpenLog& open, std::size_t added_crs,
                                  std::optional<std::string_view> first,
                                  LineSink* newest_first,
                                  RewriteWhileRead* rewrite = nullptr) {
  const std::string context = log_context("cannot read back today's log");
  auto file = open();
  if (!env.succeeded(file, context)) return std::nullopt;
  std::unique_ptr<InputFile> input = std::move(*file);
  if (rewrite) input = rewrite->tap(std::move(input));
  auto log = TextReader::from_file(std::move(input), added_crs);
  if (!env.succeeded(log, context)) return std::nullopt;
  if (rewrite && log->plain()) rewrite->start(env.files);
  const bool handing_over = first && newest_first;
  if (handing_over) newest_first->take(*first);
  ReadBack found;
  std::string_view last;  // the line read last, until the next read
  while (!log->at_end()) {
    if (found.lines > 0) {
      found.before_last += last.size() + 2;
      if (handing_over) newest_first->take(last);
    }
    if (!env.succeeded(log->read_line_view(last), context)) return std::nullopt;
    ++found.lines;
  }
  found.last_line.assign(last);
  found.plain = log->plain();
  // Lines that stand as their bytes read back alike from the rewritten log.
  found.handed_over = handing_over && found.plain && found.last_line == *first;
  // An append starts at a mark among the last bytes, or else at the end: data
  // that ends at a mark further from the end lies wholly before the new line.
  auto mark = log->mark_followed_by(kAppendSearchLength);
  if (!env.succeeded(mark, context)) return std::nullopt;
  found.mark_before_new_line = *mark;
  return found;
}

// Rewrites a plain log: its last line, then the bytes before it as they are.
bool rewrite_by_copy(Env& env, const OpenLog& open, const ReadBack& log,
                     const std::string& context) {
  auto old_log = open();
  if (!env.succeeded(old_log, context)) return false;
  auto new_log = env.files.open_output(kTodayLogPath);
  if (!env.succeeded(new_log, context)) return false;
  OutputFile& out = **new_log;
  return env.succeeded(out.write(log.last_line + "\r\n"), context) &&
         env.succeeded(out.copy_from(**old_log, log.before_last), context) &&
         env.succeeded(out.sync(), context) && env.succeeded(out.commit(), context);
}

// Rewrites the log with its last line first and the others after it in their
// order. A line that cannot be read again abandons the rewrite. Whether the log
// was rewritten.
bool rewrite_newest_first(Env& env, const OpenLog& open, const ReadBack& log,
                          std::size_t added_crs, RewriteWhileRead& made) {
  const std::string context = log_context("cannot rewrite today's log");
  if (log.mark_before_new_line) {
    env.succeeded(Status(Error{ErrorCode::kRefused,
                               "an end-of-file mark stands before the new line"}),
                  context);
    return false;
  }
  if (made.holds(log)) return env.succeeded(made.commit(), context);
  // Its temporary file goes before another rewrite takes the same name.
  made.abandon();
  if (log.plain) return rewrite_by_copy(env, open, log, context);
  auto old_file = open();
  if (!env.succeeded(old_file, context)) return false;
  auto old_log = TextReader::from_file(std::move(*old_file), added_crs);
  if (!env.succeeded(old_log, context)) return false;
  auto new_log = ColumnWriter::open_output(env.files, kTodayLogPath);
  if (!env.succeeded(new_log, context)) return false;
  if (!env.succeeded(new_log->write_line(log.last_line), context)) return false;
  std::string line;
  for (std::size_t number = 1; number < log.lines; ++number) {
    if (!env.succeeded(old_log->read_line(line), context)) return false;
    if (!env.succeeded(new_log->write_line(line), context)) return false;
  }
  old_log->close();
  return env.succeeded(new_log->sync(), context) &&
         env.succeeded(new_log->close(), context);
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

bool add_call(Env& env, const CallerEntry& entry, LineSink* newest_first) {
  env.console.message({"Adding data for ", entry.name_as_typed, " to LASTCALL.DAT."});
  const std::string line = log_line(entry);
  const auto added_crs =
      static_cast<std::size_t>(std::count(line.begin(), line.end(), '\r'));
  // A log with Unix line ends would read as one line with the CR LF line appended
  // and not yet rewritten: it is not appended to, but changes in one replacement,
  // made from the log as the append would leave it, so that a run cut short
  // leaves it as it was.
  Result<MaybeLog> unix_log = unix_log_appended(env, line);
  if (!unix_log) return false;
  const bool unix_ends = unix_log->has_value();
  const OpenLog open =
      unix_ends
          ? OpenLog([&bytes = **unix_log]() -> Result<std::unique_ptr<InputFile>> {
              return std::unique_ptr<InputFile>(std::make_unique<BytesFile>(bytes));
            })
          : OpenLog([&env] { return env.files.open_input(kTodayLogPath); });
  const bool appended = unix_ends || append_line(env, line);
  // The read-back is made even when the append failed: a missing log is still
  // reported. Only a log that took the line and reads back whole is rewritten.
  // The line goes first when the log ended with a line end; the read-back tells.
  // A log that reads as it stands is rewritten from the same reads.
  RewriteWhileRead rewrite(last_line_of(line));
  std::optional<ReadBack> log =
      appended ? read_back(env, open, added_crs, last_line_of(line), newest_first,
                           unix_ends ? nullptr : &rewrite)
               : read_back(env, open, 0, std::nullopt, nullptr);
  // A log that took the line reads back at least that line, unless a mark stands
  // before it; the rewrite refuses that log.
  const bool rewritten = appended && log &&
                         (log->lines > 0 || log->mark_before_new_line) &&
                         rewrite_newest_first(env, open, *log, added_crs, rewrite);
  if (appended && !unix_ends && !rewritten) sync_append(env);
  return rewritten && log->handed_over;
}

void add_call_to_today_bulletin(Env& env, ColumnWriter& bulletin,
                                const BulletinConfig& config,
                                const CallerEntry& entry) {
  write_today_records(env, bulletin, config, entry.call_date, kTodayLogPath,
                      [&](LineSink& lines) { return add_call(env, entry, &lines); });
}

}  // namespace zorva
