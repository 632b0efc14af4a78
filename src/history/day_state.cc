#include "history/day_state.h"

#include <algorithm>

#include "bulletin/bulletin_writer.h"
#include "history/caller_log.h"
#include "text/column_writer.h"

namespace zorva {
namespace {

constexpr std::size_t kMaxNodeLength = 8;

bool is_node_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

// Reads the next item into `field`, which keeps its value when the read fails;
// whether the read failed for another reason than the end of the data.
bool read_item(Steps& steps, TextReader& file, std::string& field,
               const std::string& context) {
  auto item = file.read_text_item();
  if (steps.succeeded(item, context)) field = std::move(*item);
  return !item.ok() && item.error().code != ErrorCode::kPastEnd;
}

// Replaces the file at `path` with `lines`, each ended by CR LF; whether the file
// took them.
bool write_lines(Steps& steps, std::string_view path,
                 std::initializer_list<std::string_view> lines,
                 const std::string& context) {
  auto file = ColumnWriter::open_output(steps.files, path);
  if (!steps.succeeded(file, context)) return false;
  for (std::string_view line : lines) {
    if (!steps.succeeded(file->write_line(line), context)) return false;
  }
  return steps.succeeded(file->close(), context);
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
  return "last" + std::string(node) + ".dat";
}

DayState read_day_state(Steps& steps, const DoorInfo& door,
                        std::optional<TextReader>& date_file) {
  DayState day;
  const std::string& node = door.line(DoorLine::kNode);
  if (std::optional<std::string> path = node_file_path(node)) {
    const std::string context = file_context("cannot read the node's last call", *path);
    auto last_call = TextReader::open(steps.files, *path);
    if (steps.succeeded(last_call, context)) {
      read_item(steps, *last_call, day.last_name, context);
      read_item(steps, *last_call, day.last_time, context);
      last_call->close();
    }
  } else {
    steps.failures.pass_over(
        Error{ErrorCode::kRefused,
              "not a name of up to 8 letters, digits, \"-\" or \"_\""}
            .within("cannot keep the node's last call: node \"" + node + "\""));
  }

  const std::string context =
      file_context("cannot read the date of the last call", kDatePath);
  auto stored = TextReader::open(steps.files, kDatePath);
  if (steps.succeeded(stored, context)) {
    date_file = std::move(*stored);
    day.unsettled = read_item(steps, *date_file, day.stored_date, context);
  } else {
    day.unsettled = stored.error().code != ErrorCode::kNotFound;
  }
  return day;
}

void roll_over_day(Steps& steps, const BulletinConfig& config, DayState& day) {
  if (!record_date(steps)) {
    day.unsettled = true;
    return;
  }
  steps.console.message({"Copying today's data to yesterday's data."});
  steps.succeeded(
      steps.files.rename(kTodayLogPath, kYesterdayLogPath),
      "cannot turn today's log into yesterday's: " + std::string(kTodayLogPath));
  write_yesterday_bulletin(steps, config, day.stored_date, kYesterdayLogPath);
}

bool record_date(Steps& steps) {
  const std::string today = date_text(steps.clock.now());
  return write_lines(steps, kDatePath, {today},
                     file_context("cannot record the date of the call", kDatePath));
}

void record_call(Steps& steps, const DoorInfo& door) {
  std::optional<std::string> path = node_file_path(door.line(DoorLine::kNode));
  if (!path) return;
  write_lines(steps, *path,
              {door.line(DoorLine::kFullName), door.line(DoorLine::kCallTime)},
              file_context("cannot record the node's last call", *path));
}

}  // namespace zorva
