// Today's caller log read back whole once the caller's line went in at its end,
// and rewritten with that line first: from the read-back's own reads, by copy, or
// line by line. A rewrite takes the log's place in one replacement, and only after
// a read-back that read the log whole; a failure is passed over and leaves the log
// as it stood before the rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/file_system.h"
#include "platform/result.h"
#include "text/line_sink.h"

namespace zorva {

// Opens the log for a read from its first byte.
using OpenLog = std::function<Result<std::unique_ptr<InputFile>>()>;

// Today's log as `files` holds it.
OpenLog open_today_log(FileSystem& files);

// A log that holds no CR but what an append of the caller's line would bring, so
// that it reads with Unix line ends once the line is in it. Its bytes stay in the
// file: what is known of it is where the append would go.
struct UnixLog {
  std::uint64_t size = 0;   // the log's length
  std::uint64_t start = 0;  // where an append writes (plan_append)
  // Appended with LF line ends (unix_form), the line too leaves the log without a
  // CR of its own: the bytes after a mark that the shorter line does not reach
  // hold none.
  bool takes_unix_line = false;
};

// Looks through today's log, in blocks and in constant memory, for a CR that an
// append of `line` would leave in it. Nothing when the log is missing or empty or
// keeps a CR of its own; the error when it cannot be read through.
Result<std::optional<UnixLog>> find_unix_log(FileSystem& files, std::string_view line);

// Today's log as an append of `line` would leave it, read from the file as it
// stands: its bytes before the append's start, the line, then its bytes that the
// line does not reach, up to its length when it was looked through. `line` must
// outlive what it opens.
OpenLog open_log_appended(FileSystem& files, const UnixLog& log, std::string_view line);

// `line` with each of its CR LF line ends made an LF, as a log with Unix line ends
// holds it.
std::string unix_form(std::string_view line);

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
std::string_view last_line_of(std::string_view line);

// The rewrite of the log made from the read-back's own reads: the new line first,
// then every byte read except the last ones, as many as the new line has with its
// line end. When the read-back finds the log plain with the new line last, that is
// the rewrite; otherwise what was written is dropped and the log is rewritten the
// longer way. read_back writes it as it reads, rewrite_newest_first commits or
// drops it; whoever makes it keeps it from the one to the other:
//
//   RewriteWhileRead rewrite(last_line_of(line));  // once `line` is appended
//   std::optional<ReadBack> log = read_back(env, open, added_crs,
//                                           last_line_of(line), newest_first,
//                                           &rewrite);
//   // read_back: tap() the log, start() once the log reads as it stands, and
//   // the rewrite takes every byte as the reader reads it.
//   if (log) rewrite_newest_first(env, open, *log, added_crs, rewrite);
//   // rewrite_newest_first: commit() when holds(*log), else abandon() and the
//   // longer way.
class RewriteWhileRead {
 public:
  explicit RewriteWhileRead(std::string_view first)
      : first_(first), held_(first.size() + 2) {}

  // Gives `log` back as a file whose reads are taken here too.
  std::unique_ptr<InputFile> tap(std::unique_ptr<InputFile> log);

  // Opens the rewrite, once the reader has looked at the log's first bytes and it
  // may still read as it stands, and writes what was read so far.
  void start(FileSystem& files);

  // Whether it holds the rewrite of a log read once, whole, as `found`.
  bool holds(const ReadBack& found) const {
    return started_ && !spoiled_ && found.plain && found.last_line == first_;
  }

  // Makes the rewrite last and puts it in the log's place.
  Status commit();

  // Drops what was written, so that the log can be rewritten another way.
  void abandon() { new_log_.reset(); }

 private:
  class TappedLog;

  // Called before each read of the log: the reader's block is about to change.
  // Keeps at most one block read before the start.
  void before_read();

  // Writes all but the last held_ bytes read so far, `bytes` the latest. Before
  // the start, the latest read is kept as the view of the reader's block that it
  // is, and copied only when another read follows first.
  void take(std::string_view bytes);

  // Bytes are read again: the rewrite is made the longer way.
  void spoil();

  void write(std::string_view bytes) { write({}, bytes); }
  void write(std::string_view first, std::string_view second);

  std::string first_;
  std::size_t held_;  // the new line's bytes, line end included
  std::unique_ptr<OutputFile> new_log_;
  // A block read before the start, and then read over: kept_size_ bytes of kept_.
  std::unique_ptr<char[]> kept_;
  std::size_t kept_size_ = 0;
  std::string_view latest_read_;  // the reader's block, read before the start
  std::string tail_;  // the last bytes read, up to held_ of them, not yet written
  std::optional<Error> failure_;
  bool started_ = false;
  bool spoiled_ = false;
};

// Reads the log through to its end; nothing when it cannot be read whole. A log
// that held no CR before the append of a line bringing `added_crs` of them reads
// with Unix line ends. When `first` is the line expected last, `newest_first` takes
// it, then every line before the last as it is read; `rewrite` takes every byte
// read.
std::optional<ReadBack> read_back(Env& env, const OpenLog& open, std::size_t added_crs,
                                  std::optional<std::string_view> first,
                                  LineSink* newest_first,
                                  RewriteWhileRead* rewrite = nullptr);

// Rewrites the log with its last line first and the others after it in their
// order: from `made` when it holds the rewrite, else by copy when the log is plain,
// else line by line. A log with a mark before the new line is refused, and a line
// that cannot be read again abandons the rewrite. Whether the log was rewritten.
bool rewrite_newest_first(Env& env, const OpenLog& open, const ReadBack& log,
                          std::size_t added_crs, RewriteWhileRead& made);

}  // namespace zorva
