#include "history/log_rewrite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "history/caller_log.h"
#include "text/column_writer.h"
#include "text/text_reader.h"

namespace zorva {
namespace {

// Follows a log's bytes block by block, in constant memory, for what decides
// whether it reads with Unix line ends once a line is appended: its first CR,
// whether a byte 26 stands before that, and its last bytes, where an append writes.
class LineEndScan {
 public:
  void add(std::string_view block) {
    if (!first_cr_) {
      const void* cr = std::memchr(block.data(), '\r', block.size());
      const std::size_t before =
          cr == nullptr
              ? block.size()
              : static_cast<std::size_t>(static_cast<const char*>(cr) - block.data());
      if (std::memchr(block.data(), '\x1a', before) != nullptr) mark_seen_ = true;
      if (cr != nullptr) first_cr_ = size_ + before;
    }
    size_ += block.size();
    if (block.size() >= kAppendSearchLength) {
      tail_.assign(block.substr(block.size() - kAppendSearchLength));
    } else {
      tail_.append(block);
      if (tail_.size() > kAppendSearchLength)
        tail_.erase(0, tail_.size() - kAppendSearchLength);
    }
  }

  // Whether a CR stands where no append can reach it: an append starts at a byte
  // 26 among the last bytes, or else at the end, so a CR stays when no byte 26
  // stands before it, or when more bytes follow it than an append searches.
  bool cr_stays() const {
    return first_cr_ && (!mark_seen_ || size_ - *first_cr_ > kAppendSearchLength);
  }

  // Once every byte was added: the log as an append of `line` would find it, when
  // it would then hold no CR but the line's.
  std::optional<UnixLog> unix_log(std::string_view line) const {
    if (size_ == 0 || cr_stays()) return std::nullopt;
    const std::uint64_t start = plan_append(size_, tail_).start;
    // Every CR of the log stands among its last bytes; one stays unless the
    // appended line, `length` bytes, is written over it.
    auto cr_left = [&](std::uint64_t length) {
      const std::uint64_t tail_start = size_ - tail_.size();
      for (std::size_t at = 0; at < tail_.size(); ++at) {
        const std::uint64_t place = tail_start + at;
        if (tail_[at] == '\r' && (place < start || place >= start + length))
          return true;
      }
      return false;
    };
    if (cr_left(line.size())) return std::nullopt;
    return UnixLog{size_, start, !cr_left(unix_form(line).size())};
  }

 private:
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> first_cr_;
  bool mark_seen_ = false;  // a byte 26 before the first CR
  std::string tail_;        // the last kAppendSearchLength bytes, or all of them
};

// The log as an append of a line would leave it, read from the file: the bytes
// before the append's start, the line, then the bytes that the line does not
// reach. A read gives bytes of one of the three at a time.
class AppendedLog : public InputFile {
 public:
  AppendedLog(std::unique_ptr<InputFile> file, const UnixLog& log,
              std::string_view line)
      : file_(std::move(file)), log_(log), line_(line) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    const std::uint64_t line_end = log_.start + line_.size();
    if (at_ < log_.start) return from_file(buffer, log_.start - at_);
    if (at_ < line_end) {
      // The file's bytes that the line takes the place of are passed over first.
      if (Status skipped = skip_file_to(std::min(line_end, log_.size)); !skipped)
        return skipped.error();
      const auto offset = static_cast<std::size_t>(at_ - log_.start);
      const std::size_t count = std::min(buffer.size(), line_.size() - offset);
      std::copy_n(line_.data() + offset, count, buffer.data());
      at_ += count;
      return count;
    }
    if (at_ >= log_.size) return std::size_t{0};
    return from_file(buffer, log_.size - at_);
  }

  Status rewind() override {
    at_ = file_at_ = 0;
    return file_->rewind();
  }

 private:
  // Reads up to `left` bytes of the file, where the log's bytes are its own.
  Result<std::size_t> from_file(std::span<char> buffer, std::uint64_t left) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    Result<std::size_t> got = file_->read(buffer.first(wanted));
    if (!got) return got.error();
    if (*got == 0 && wanted > 0) return file_shrank();
    at_ += *got;
    file_at_ += *got;
    return got;
  }

  Status skip_file_to(std::uint64_t place) {
    char passed[kAppendSearchLength];
    while (file_at_ < place) {
      const auto wanted = static_cast<std::size_t>(
          std::min<std::uint64_t>(sizeof passed, place - file_at_));
      Result<std::size_t> got = file_->read({passed, wanted});
      if (!got) return got.error();
      if (*got == 0) return file_shrank();
      file_at_ += *got;
    }
    return {};
  }

  std::unique_ptr<InputFile> file_;
  UnixLog log_;
  std::string_view line_;
  std::uint64_t at_ = 0;       // in the log as appended
  std::uint64_t file_at_ = 0;  // in the file
};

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

Result<std::optional<UnixLog>> find_unix_log(FileSystem& files, std::string_view line,
                                             bool* empty) {
  if (empty) *empty = false;
  auto file = files.open_input(kTodayLogPath);
  if (!file && file.error().code == ErrorCode::kNotFound) {
    if (empty) *empty = true;
    return std::optional<UnixLog>();
  }
  if (!file) return file.error();
  // The first bytes settle it for a log with CR LF line ends; any other is looked
  // through in whole blocks, when a block can be had.
  char first[4096];
  std::unique_ptr<char[]> block;
  std::span<char> buffer(first);
  LineEndScan scan;
  bool read_any = false;
  while (true) {
    Result<std::size_t> got = (*file)->read(buffer);
    if (!got) return got.error();
    if (*got == 0) break;
    read_any = true;
    scan.add({buffer.data(), *got});
    if (scan.cr_stays()) break;
    if (!block) {
      block.reset(new (std::nothrow) char[kBlockSize]);
      if (block) buffer = {block.get(), kBlockSize};
    }
  }
  if (empty) *empty = !read_any;
  return scan.unix_log(line);
}

OpenLog open_log_appended(FileSystem& files, const UnixLog& log,
                          std::string_view line) {
  return [&files, log, line]() -> Result<std::unique_ptr<InputFile>> {
    auto file = files.open_input(kTodayLogPath);
    if (!file) return file.error();
    return std::unique_ptr<InputFile>(
        std::make_unique<AppendedLog>(std::move(*file), log, line));
  };
}

std::string unix_form(std::string_view line) {
  std::string form;
  for (std::size_t end; (end = line.find("\r\n")) != std::string_view::npos;) {
    form.append(line.substr(0, end)).append(1, '\n');
    line.remove_prefix(end + 2);
  }
  return form.append(line);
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
  take({kept_.get(), kept_size_});
  kept_size_ = 0;
  take(std::exchange(latest_read_, {}));
}

Status RewriteWhileRead::commit() {
  if (failure_) return *failure_;
  if (Status synced = new_log_->sync(); !synced.ok()) return synced;
  return new_log_->commit();
}

void RewriteWhileRead::before_read() {
  if (latest_read_.empty()) return;
  // A third read before the start: the reader looks further through the log for
  // its line ends and then goes back to its first byte, which makes the rewrite
  // the longer way in any case. The blocks are not kept.
  if (kept_size_ > 0) return spoil();
  if (!kept_) kept_.reset(new (std::nothrow) char[kBlockSize]);
  if (!kept_ || latest_read_.size() > kBlockSize) return spoil();
  std::copy(latest_read_.begin(), latest_read_.end(), kept_.get());
  kept_size_ = std::exchange(latest_read_, {}).size();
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
  kept_size_ = 0;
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
