// The bulletins that the board shows its callers: "Who Called Today?", rewritten
// on every listed call from today's caller log, "Who Called Yesterday?", written
// at each change of day from yesterday's log, and "Last Callers", the newest
// listed calls across days, when the configuration names it. All carry the
// board's "@" display codes as plain text. doc/files.md shows their layout.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caller/bulletin_config.h"
#include "platform/env.h"
#include "text/column_writer.h"
#include "text/line_sink.h"

namespace zorva {

// Today's bulletin, written in this order: its head on construction, its records,
// its foot, its end. The records are the caller log's lines, taken one by one (so
// that a read of the log can hand them over as it goes) or copied from the log.
// It is written as a replacement: the old bulletin keeps its place until end()
// closes this one. A failed write is passed over and the old bulletin then stays;
// when the replacement cannot be opened, each later write fails in turn. A path
// that names one of zorva's own files, or the other bulletin, is not opened
// (bulletin_refusal), as if it could not be.
//
// A listed call hands the log's lines over as the log is read back, newest
// first, and copies them from the log only when the read-back could not:
//
//   TodayBulletin bulletin(env, config, entry.call_date);  // the head
//   const AddedCall added = add_call(env, entry, &bulletin);  // take() each line
//   if (!added.handed_over) bulletin.copy_records(kTodayLogPath);
//   bulletin.write_foot();
//   bulletin.end();  // the new bulletin takes the old one's place
class TodayBulletin : public LineSink {
 public:
  // Opens a replacement of the file at today_bulletin_path and writes the head,
  // dated `call_date` ("mm-dd"). `env` must outlive the bulletin.
  TodayBulletin(Env& env, const BulletinConfig& config, std::string_view call_date);

  // Writes `line` as the next record: its bytes, its colour code ("@X0F" for the
  // first, third, ... record, "@X0B" for the others) and a line end.
  void take(std::string_view line) override;

  // Writes every line of the caller log at `log_path` as a record; a missing log
  // gives none. Records taken before are dropped: an open bulletin begins again,
  // its head first.
  void copy_records(std::string_view log_path);

  // Writes the foot, with its credit line.
  void write_foot();

  // Writes "@PAUSE@" when pause_at_end is on, then closes the bulletin, whose new
  // contents take the old ones' place, and, once they have, writes its copies
  // (write_bulletin_copies).
  void end();

 private:
  // Opens the replacement and writes the head.
  void begin();

  Env& env_;
  BulletinConfig config_;  // for the copies, written once the bulletin is
  std::string path_;       // as the configuration names it
  std::string board_name_;
  bool pause_at_end_;
  std::string call_date_;
  std::string context_;           // of a failed write
  std::optional<Error> refused_;  // why the path may not be written, if so
  ColumnWriter bulletin_;         // not open when its open failed
  std::size_t records_ = 0;       // taken since the head
};

// Announces and writes yesterday's bulletin whole, from the log at `log_path`,
// dated with the first five bytes of `stored_date`, and closes it, synced: it
// takes the old one's place on the disk, which today's bulletin, rebuilt on every
// call, need not; then its copies, synced as well. A path that names one of
// zorva's own files, or the other bulletin, is not opened.
void write_yesterday_bulletin(Env& env, const BulletinConfig& config,
                              std::string_view stored_date, std::string_view log_path);

// A call that the "Last Callers" bulletin lists.
struct RecentCall {
  std::string date;  // "mm-dd-yyyy"
  std::string line;  // the caller's line in the log's columns, on one line

  bool operator==(const RecentCall&) const = default;
};

// Replaces the "Last Callers" bulletin at last_callers_path with one that lists
// `calls` in their order, the newest first: the head of today's bulletin with its
// own title and no counts, a record for each call, the foot. A record is the
// call's line with its date's "mm-dd" in columns 45 to 49, where the log shows
// the time the caller left. Not synced: callers.dat can always make it again. Its
// copies follow it.
void write_last_callers_bulletin(Env& env, const BulletinConfig& config,
                                 const std::vector<RecentCall>& calls);

}  // namespace zorva
