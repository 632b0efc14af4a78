#include "run/run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "bulletin/own_files.h"
#include "caller/bulletin_config.h"
#include "caller/caller_entry.h"
#include "caller/door_info.h"
#include "caller/screening.h"
#include "history/caller_log.h"
#include "history/day_state.h"
#include "history/recent_callers.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/names.h"
#include "platform/remembered_places.h"
#include "run/continue_rule.h"

namespace zorva {
namespace {

constexpr std::string_view kTitle = "ZORVA - Who Called Today? bulletin generator";
constexpr std::string_view kVersion = "Version 2.0";

// How long a run waits for another node's run to finish with the data files.
constexpr std::chrono::seconds kLockWait{30};

// The usage rule: the same two lines whatever failed, the real cause on standard
// error.
ExitStatus end_by_usage(Console& console, const Error& cause) {
  console.message({"Configuration file not found."});
  console.message({"USAGE:  ZORVA.EXE [config file]"});
  console.report(cause.message);
  console.finish();
  return ExitStatus::kUsage;
}

// Takes the data directory's lock. A run without it writes nothing: another run
// may be writing the same files. `left_undone` says what that costs.
std::unique_ptr<DirectoryLock> lock_data_files(FileSystem& files,
                                               StepFailures& failures,
                                               std::string_view left_undone) {
  auto lock = files.lock_directory(kLockWait);
  if (lock) return std::move(*lock);
  Error error = lock.error();
  // A first run where the lock file cannot be made: said as every refusal of
  // the data directory is.
  std::optional<std::string> refusal;
  if (error.code != ErrorCode::kLockTimeout) refusal = data_directory_refusal(files);
  if (refusal) {
    error = {ErrorCode::kAccessDenied, *refusal};
  } else {
    error = error.within("cannot lock the data directory: " +
                         files.full_path(".").value_or("."));
  }
  error.message += "; " + std::string(left_undone);
  failures.pass_over(error);
  return nullptr;
}

// Removes what a killed run may have left beside the files this run writes (the
// bulletins' copies among them): the node's file too, for the call of `door` when there
// is one. A bulletin path that can name no file is passed over: opening the bulletin
// reports it, in a run that writes the bulletin.
void remove_leftovers(Env& env, const BulletinConfig& config, const DoorInfo* door) {
  std::vector<std::string> written = {board_path(config.today_bulletin_path),
                                      board_path(config.yesterday_bulletin_path),
                                      std::string(kTodayLogPath),
                                      std::string(kDatePath)};
  if (door) {
    if (auto node_file = node_file_path(door->line(DoorLine::kNode)))
      written.push_back(*node_file);
  }
  if (!config.last_callers_path.empty()) {
    written.push_back(std::string(kLastCallersStatePath));
    written.push_back(board_path(config.last_callers_path));
  }
  for (Bulletin bulletin :
       {Bulletin::kToday, Bulletin::kYesterday, Bulletin::kLastCallers}) {
    const std::string& path = bulletin_path(config, bulletin);
    if (path.empty()) continue;
    for (CopyForm form : copy_forms(config.copies))
      written.push_back(board_path(copy_path(path, form)));
  }
  for (const std::string& path : written) {
    if (path.empty() || path.ends_with('/')) continue;
    env.succeeded(env.files.remove_leftover(path),
                  "cannot remove an unfinished file beside " + path);
  }
}

// The data-file phase: the state of the day (with the node's last call, for the
// call of `door` when there is one), and its rollover when the date has changed
// since the day recorded, unless the clock has gone back.
DayState bring_day_up_to_date(Env& env, const BulletinConfig& config,
                              const DoorInfo* door) {
  DayState day;
  if (door) read_last_call(env, *door, day);
  std::optional<TextReader> date_file;
  read_stored_date(env, day, date_file);
  if (!day.unsettled && date_text(env.clock.now()) != day.stored_date &&
      !keep_later_day(env, day)) {
    roll_over_day(env, config, day);
  }
  if (date_file) date_file->close();
  return day;
}

// Lists the caller: the date of the call recorded first (unless the day is
// unsettled, kept from a clock gone back, or already recorded), then the caller's
// line in today's log, today's bulletin written from the log, and, once the line
// is in the log, the call among the last callers and the node's last call, before
// the new bulletin takes the old one's place. A call whose line did not reach the
// log is no repeat when the board runs it again.
CallerEntry list_caller(Env& env, const BulletinConfig& config, const DoorInfo& door,
                        DayState& day) {
  if (!day.unsettled && !day.clock_behind) record_date(env, day);
  CallerEntry entry = make_caller_entry(door, config, env.clock);
  // Under a clock gone back the log is still the recorded day's, and so is every
  // date of the call: that day's heads today's bulletin, as it will head
  // yesterday's, and dates the call among the last callers. Times stay the clock's.
  const std::string date =
      day.clock_behind ? day.stored_date : date_text(env.clock.now());
  entry.call_date = date.substr(0, entry.call_date.size());
  TodayBulletin bulletin(env, config, entry.call_date);
  // The log's read-back hands its lines to the bulletin, so that the log is read
  // once; only lines that do not stand make the bulletin copy them from the log.
  const AddedCall added = add_call(env, entry, &bulletin);
  if (!added.handed_over) bulletin.copy_records(kTodayLogPath);
  bulletin.write_foot();
  if (added.in_log) {
    // Before the node's last call: a run cut short between the two is listed
    // again by the board's next run for the call, rather than lost from the list.
    add_to_recent_callers(env, config, entry, date);
    record_call(env, door);
  }
  bulletin.end();
  return entry;
}

// Rewrites today's bulletin for a day that has just begun and lists no caller yet:
// its head, dated today, and its foot. Yesterday's callers are not shown under the
// new day's date.
void empty_today_bulletin(Env& env, const BulletinConfig& config) {
  TodayBulletin bulletin(env, config, date_text(env.clock.now()).substr(0, 5));
  bulletin.write_foot();
  bulletin.end();
}

void show_banner(Console& console) {
  console.set_colour(Colour::kLightRed);
  console.message({kTitle});
  console.set_colour(Colour::kLightGreen);
  console.message({kVersion});
  console.set_colour(Colour::kYellow);
}

// Hands each failure on to the continue rule, telling the run's record of it.
class WatchedFailures : public StepFailures {
 public:
  WatchedFailures(StepFailures& rule, RunRecord* record)
      : rule_(rule), record_(record) {}

  void pass_over(const Error& error) override {
    if (record_ && record_->failing) record_->failing(error);
    rule_.pass_over(error);
    if (record_ && record_->failed) record_->failed();
  }

 private:
  StepFailures& rule_;
  RunRecord* record_;
};

// Shows the banner and, with the data directory's lock, runs `phases` on an
// environment whose clock stands at one instant; the exit status by the continue
// rule. `left_undone` says what a run without the lock leaves undone.
template <typename Phases>
ExitStatus with_data_files(const Platform& platform, Console& console,
                           std::string_view left_undone, RunRecord* record,
                           Phases phases) {
  show_banner(console);
  ContinueRule rule(console, platform.files);
  WatchedFailures failures(rule, record);
  if (std::unique_ptr<DirectoryLock> lock =
          lock_data_files(platform.files, failures, left_undone)) {
    if (record) record->locked = true;
    // Every date and time of the run comes from one instant: a run that straddles
    // midnight belongs wholly to the day it began in.
    FixedClock instant(platform.clock.now());
    // Where each path leads is looked up once while this run holds the lock.
    RememberedPlaces files(platform.files);
    Env env{files, instant, console, failures};
    phases(env);
  }
  // What the file system did of its own accord is said, and is no failure.
  for (const std::string& notice : platform.files.take_notices()) {
    console.report(notice);
  }
  console.finish();
  return rule.failed() ? ExitStatus::kStepFailed : ExitStatus::kDone;
}

}  // namespace

Result<BulletinConfig> read_config(FileSystem& files, std::string_view config_path) {
  if (config_path.empty()) {
    return Error{ErrorCode::kBadName,
                 "no configuration file named on the command line"};
  }
  return read_bulletin_config(files, config_path);
}

ExitStatus run(const Platform& platform, std::string_view config_path,
               RunRecord* record) {
  Console console(platform.terminal);
  // Any failure of the setup ends the run by the usage rule.
  const Result<BulletinConfig> read = read_config(platform.files, config_path);
  if (!read) return end_by_usage(console, read.error());
  if (record) record->config = *read;
  const Result<DoorInfo> door_read =
      read_door_info(platform.files, read->door_file_path);
  if (!door_read) return end_by_usage(console, door_read.error());
  if (record) record->door = *door_read;
  const BulletinConfig& config = *read;
  const DoorInfo& door = *door_read;
  return with_data_files(
      platform, console, "the call was not listed", record, [&](Env& env) {
        remove_leftovers(env, config, &door);
        DayState day = bring_day_up_to_date(env, config, &door);
        const std::optional<LeftOut> left = screen_call(
            env.console, door, config, {day.last_name, day.last_time, day.last_calls});
        if (!left) {
          CallerEntry entry = list_caller(env, config, door, day);
          if (record) record->listed = std::move(entry);
        } else if (day.rolled_over) {
          empty_today_bulletin(env, config);
        }
        if (record) {
          record->day = day;
          record->left_out = left;
        }
      });
}

ExitStatus run_new_day(const Platform& platform, std::string_view config_path) {
  Console console(platform.terminal);
  auto config = read_config(platform.files, config_path);
  if (!config) return end_by_usage(console, config.error());
  return with_data_files(platform, console, "no new day was started", nullptr,
                         [&](Env& env) {
                           remove_leftovers(env, *config, nullptr);
                           DayState day = bring_day_up_to_date(env, *config, nullptr);
                           if (day.rolled_over) empty_today_bulletin(env, *config);
                         });
}

}  // namespace zorva
