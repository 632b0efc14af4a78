// The two bulletins that the board shows its callers: "Who Called Today?",
// rewritten on every listed call from today's caller log, and "Who Called
// Yesterday?", written at each change of day from yesterday's log. Both carry the
// board's "@" display codes as plain text. doc/files.md shows their layout.
#pragma once

#include <functional>
#include <string_view>

#include "caller/bulletin_config.h"
#include "platform/env.h"
#include "text/column_writer.h"
#include "text/line_sink.h"

namespace zorva {

// Opens today's bulletin as a replacement of the file at today_bulletin_path and
// writes its head, dated `call_date` ("mm-dd"). The bulletin stays open; its new
// contents take the old ones' place only when end_today_bulletin closes it. A
// failed open gives a writer that is not open, so the later writes fail in turn.
ColumnWriter begin_today_bulletin(Env& env, const BulletinConfig& config,
                                  std::string_view call_date);

// Writes today's records into `bulletin` from the lines that `hand_over` gives
// the sink it is handed, as write_bulletin_records would from the log at
// `log_path`; `hand_over` tells whether the lines it gave stand. When they do
// not, an open bulletin begins again (its head first, dated `call_date`) and
// takes its records from the log at `log_path`.
void write_today_records(Env& env, ColumnWriter& bulletin, const BulletinConfig& config,
                         std::string_view call_date, std::string_view log_path,
                         const std::function<bool(LineSink&)>& hand_over);

// Copies every line of the caller log at `log_path` into today's `bulletin`, each
// followed by its colour code ("@X0F" for the first, third, ... line, "@X0B" for
// the others) and a line end. A missing log gives no lines.
void write_bulletin_records(Env& env, ColumnWriter& bulletin,
                            std::string_view log_path);

// Writes the foot that ends both bulletins, with its credit line, into today's
// `bulletin`.
void write_bulletin_foot(Env& env, ColumnWriter& bulletin);

// Writes "@PAUSE@" when pause_at_end is on, then closes today's bulletin.
void end_today_bulletin(Env& env, ColumnWriter& bulletin, const BulletinConfig& config);

// Announces and writes yesterday's bulletin whole, from the log at `log_path`,
// dated with the first five bytes of `stored_date`, and closes it.
void write_yesterday_bulletin(Env& env, const BulletinConfig& config,
                              std::string_view stored_date, std::string_view log_path);

}  // namespace zorva
