#include "history/log_rewrite.h"

#include <algorithm>
#include <utility>

#include "history/log_paths.h"
#include "text/column_writer.h"
#include "text/text_reader.h"

namespace zorva {
namespace {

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
  const auto start = static_cast<std::size_t>(plan_append(log.size(), log).start);
  std::string bytes(log.substr(0, start));
  bytes.append(line);
  if (start + line.size() < log.size()) bytes.append(log.substr(start + line.size()));
  return bytes;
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

}  // namespace

OpenLog open_today_log(FileSystem& files) {
  return [&files] { return files.open_input(kTodayLogPath); };
}

OpenLog open_log_bytes(std::string_view bytes) {
  return [bytes]() -> Result<std::unique_ptr<InputFile>> {
    return std::unique_ptr<InputFile>(std::make_unique<BytesFile>(bytes));
  };
}

Result<MaybeLog> unix_log_appended(Env& env, std::string_view line) {
  auto file = env.files.open_input(kTodayLogPath);
  if (!file && file.error().code == ErrorCode::kNotFound) return MaybeLog();
  const std::string context = today_log_context("cannot add the caller to today's log");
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

std::string_view last_line_of(std::string_view line) {
  line.remove_suffix(2);  // its line end
  std::size_t line_end = line.rfind("\r\n");
  return line_end == std::string_view::npos ? line : line.substr(line_end + 2);
}

void RewriteWhileRead::start(FileSystem& files) {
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

Status RewriteWhileRead::commit() {
  if (failure_) return *failure_;
  if (Status synced = new_log_->sync(); !synced.ok()) return synced;
  return new_log_->commit();
}

void RewriteWhileRead::before_read() {
  read_before_start_.append(std::exchange(latest_read_, {}));
}

void RewriteWhileRead::take(std::string_view bytes) {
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

void RewriteWhileRead::spoil() {
  spoiled_ = true;
  read_before_start_.clear();
  latest_read_ = {};
}

void RewriteWhileRead::write(std::string_view first, std::string_view second) {
  if (failure_ || (first.empty() && second.empty())) return;
  if (Status written = new_log_->write_both(first, second); !written.ok())
    failure_ = written.error();
}

// The log as the read-back reads it, its reads passed on to the rewrite as well.
class RewriteWhileRead::TappedLog : public InputFile {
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

std::optional<ReadBack> read_back(Env& env, const OpenLog& open, std::size_t added_crs,
                                  std::optional<std::string_view> first,
                                  LineSink* newest_first, RewriteWhileRead* rewrite) {
  const std::string context = today_log_context("cannot read back today's log");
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

bool rewrite_newest_first(Env& env, const OpenLog& open, const ReadBack& log,
                          std::size_t added_crs, RewriteWhileRead& made) {
  const std::string context = today_log_context("cannot rewrite today's log");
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

}  // namespace zorva
