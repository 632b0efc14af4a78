/*
 * Carries each node's last call and the board's date between runs, reading small text files into a
 * DayState and rewriting them later. The reads must come first: record_call replaces the very file
 * that read_last_call reads, and the rollover names the finished day by the stored date. Neither
 * roll_over_day nor record_date looks at unsettled or clock_behind, so a caller has to check both
 * flags before calling them. Failures go to env with a context, and show in DayState as flags or
 * empty fields.
 */
#include "history/day_state.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "bulletin/bulletin_writer.h"
#include "bulletin/own_files.h"
#include "history/history_folder.h"
#include "text/column_writer.h"

namespace zorva {
namespace {

constexpr std::size_t kMaxNodeLength = 8;

// Spelled-out ASCII ranges do not depend on the locale, and they leave out dots, slashes and
// colons, which could lead a path elsewhere.
bool is_node_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

// Reads the next item into `field`, which keeps its value when the read fails;
// whether the read failed for another reason than the end of the data.
bool read_item(Env& env, TextReader& file, std::string& field,
               const std::string& context) {
  auto item = file.read_text_item();
  if (env.succeeded(item, context)) field = std::move(*item);
  // Running out of data does not count here, so an empty "date.dat" leaves stored_date empty
  // without making the day unsettled.
  return !item.ok() && item.error().code != ErrorCode::kPastEnd;
}

// Whether a state file's new contents must last through a power cut.
enum class Durability { kMayBeLost, kSynced };

// Replaces the file at `path` with `lines`, each ended by CR LF; whether the file
// took them.
bool write_lines(Env& env, std::string_view path,
                 std::initializer_list<std::string_view> lines, Durability durability,
                 const std::string& context) {
  auto file = ColumnWriter::open_output(env.files, path);
  if (!env.succeeded(file, context)) return false;
  for (std::string_view line : lines) {
    if (!env.succeeded(file->write_line(line), context)) return false;
  }
  if (durability == Durability::kSynced && !env.succeeded(file->sync(), context))
    return false;
  return env.succeeded(file->close(), context);
}

// How many of the first bytes of "date.dat" tell whether it holds exactly a date
// and its line end: one more than those.
constexpr std::size_t kDateFileLength = 13;

// The date line that a listed run records.
std::string date_line(Env& env) { return date_text(env.clock.now()) + "\r\n"; }

// Opens "date.dat" for its items, and tells whether it holds exactly today's date.
Result<TextReader> open_date_file(Env& env, DayState& day) {
  auto file = env.files.open_input(kDatePath);
  if (!file.ok()) return file.error();
  auto input = std::make_unique<FirstBytesInput>(std::move(*file), kDateFileLength);
  Result<std::string_view> first = input->first_bytes();
  if (!first.ok()) return first.error();
  // For 03-05-2024 the file must hold those 10 characters and CR LF, 12 bytes. A 13th byte or a
  // bare LF gives false, and record_date then writes the file afresh.
  day.today_recorded = *first == date_line(env);
  return TextReader::from_file(std::move(input));
}

std::string file_context(std::string_view what, std::string_view path) {
  return std::string(what) + ": " + std::string(path);
}

}  // namespace

std::optional<std::string> node_file_path(std::string_view node) {
  if (node.size() > kMaxNodeLength ||
      !std::all_of(node.begin(), node.end(), is_node_character)) {
    return std::nullopt;
  }
  return std::string(kNodeFilePrefix) + std::string(node) +
         std::string(kNodeFileSuffix);
}

void read_last_call(Env& env, const DoorInfo& door, DayState& day) {
  const std::string& node = door.line(DoorLine::kNode);
  if (std::optional<std::string> path = node_file_path(node)) {
    const std::string context = file_context("cannot read the node's last call", *path);
    auto last_call = TextReader::open(env.files, *path);
    if (env.succeeded(last_call, context)) {
      read_item(env, *last_call, day.last_name, context);
      read_item(env, *last_call, day.last_time, context);
      // Unlike read_item's plain strings, last_calls is an optional: it stays without a value when
      // there is no third item.
      if (auto item = last_call->read_text_item(); env.succeeded(item, context))
        day.last_calls = std::move(*item);
      last_call->close();
    }
  } else {
    env.failures.pass_over(
        Error{ErrorCode::kRefused,
              "not a name of up to 8 letters, digits, \"-\" or \"_\""}
            .within("cannot keep the node's last call: node \"" + node + "\""));
  }
}

void read_stored_date(Env& env, DayState& day, std::optional<TextReader>& date_file) {
  const std::string context =
      file_context("cannot read the date of the last call", kDatePath);
  auto stored = open_date_file(env, day);
  if (env.succeeded(stored, context)) {
    date_file = std::move(*stored);
    day.unsettled = read_item(env, *date_file, day.stored_date, context);
  } else {
    // A missing file leaves the day settled with stored_date empty, so a first run can still
    // record its date.
    day.unsettled = stored.error().code != ErrorCode::kNotFound;
  }
}

bool records_later_day(const DayState& day, const LocalTime& now) {
  const std::optional<CalendarDay> recorded = read_date_text(day.stored_date);
  // Compared as calendar days, since text order fails across years: "12-31-2023" sorts after
  // "01-01-2024" but is the earlier day. Equal days give false.
  return recorded && *recorded > CalendarDay{now.year, now.month, now.day};
}

bool keep_later_day(Env& env, DayState& day) {
  const LocalTime now = env.clock.now();
  if (!records_later_day(day, now)) return false;
  day.clock_behind = true;
  env.console.report("the clock reads " + date_text(now) +
                     ", before the day recorded in date.dat, " + day.stored_date +
                     ": no new day was started (remove date.dat if the clock is "
                     "right)");
  return true;
}

void roll_over_day(Env& env, const BulletinConfig& config, DayState& day) {
  // The date goes first. If the log were renamed and the date then not recorded, the next run
  // would find the old date, roll over again and replace yesterday's full log with the little that
  // today's holds.
  if (!record_date(env, day)) {
    day.unsettled = true;
    return;
  }
  env.console.message({"Copying today's data to yesterday's data."});
  // Must precede the rename, because keep_day takes the log from today's path. The field
  // stored_date still names the finished day, as record_date changes only the file and
  // today_recorded.
  if (config.history_days > 0) keep_day(env, day.stored_date, config.history_days);
  const Status renamed = env.files.rename(kTodayLogPath, kYesterdayLogPath);
  env.succeeded(renamed, "cannot turn today's log into yesterday's: " +
                             std::string(kTodayLogPath));
  day.rolled_over = renamed.ok() || renamed.error().code == ErrorCode::kNotFound;
  write_yesterday_bulletin(env, config, day.stored_date, kYesterdayLogPath);
}

bool record_date(Env& env, DayState& day) {
  if (day.today_recorded) return true;
  const std::string today = date_text(env.clock.now());
  // Synced because losing this line in a power cut after the rename would make the next run roll
  // over a second time.
  day.today_recorded =
      write_lines(env, kDatePath, {today}, Durability::kSynced,
                  file_context("cannot record the date of the call", kDatePath));
  return day.today_recorded;
}

void record_call(Env& env, const DoorInfo& door) {
  std::optional<std::string> path = node_file_path(door.line(DoorLine::kNode));
  if (!path) return;
  // The order must match read_last_call, which tells the items apart only by position: name, time,
  // number of calls.
  write_lines(env, *path,
              {door.line(DoorLine::kFullName), door.line(DoorLine::kCallTime),
               door.line(DoorLine::kTotalCalls)},
              Durability::kMayBeLost,
              file_context("cannot record the node's last call", *path));
}

}  // namespace zorva
