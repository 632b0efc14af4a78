#include "run/check.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/own_files.h"
#include "caller/bulletin_config.h"
#include "caller/caller_entry.h"
#include "caller/door_info.h"
#include "caller/screening.h"
#include "history/caller_log.h"
#include "history/day_state.h"
#include "history/history_folder.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/names.h"
#include "text/byte_order_mark.h"

namespace zorva {
namespace {

// How much of a file's text a line quotes.
constexpr std::size_t kQuotedLength = 40;

// `text` in double quotes, cut to kQuotedLength bytes.
std::string quoted(std::string_view text) {
  if (text.size() <= kQuotedLength) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, kQuotedLength - 3)) + "...\"";
}

// What the check tells the sysop: plain lines as they come, then the notes, the
// problems, each marked, and a line that sums them up.
class Report {
 public:
  explicit Report(Console& console) : console_(console) {}

  void line(std::string_view text) { console_.message({text}); }

  void note(std::string text) { notes_.push_back(std::move(text)); }

  // A problem that a run would meet; `usage` when it would end the run with the
  // usage message. Every problem of the data directory's refusal to take new files
  // follows from the first, which alone is told.
  void problem(std::string text, ErrorCode code = ErrorCode::kRefused,
               bool usage = false) {
    if (code == ErrorCode::kDataDirectoryDenied && std::exchange(directory_said_, true))
      return;
    problems_.push_back(std::move(text));
    usage_ = usage_ || usage;
  }

  // Writes the notes, the problems and the sum, and gives the exit status.
  ExitStatus finish() {
    for (const std::string& note : notes_) line("note: " + note);
    for (const std::string& problem : problems_) line("problem: " + problem);
    const std::size_t count = problems_.size();
    const std::string problems =
        std::to_string(count) + (count == 1 ? " problem" : " problems");
    if (count == 0) {
      line("No problem seen: a run would work.");
    } else if (usage_) {
      line(problems + ": a run would end with the usage message and write nothing.");
    } else {
      line(problems + " seen.");
    }
    console_.finish();
    if (usage_) return ExitStatus::kUsage;
    return count == 0 ? ExitStatus::kDone : ExitStatus::kStepFailed;
  }

 private:
  Console& console_;
  std::vector<std::string> notes_;
  std::vector<std::string> problems_;
  bool usage_ = false;
  bool directory_said_ = false;
};

// The failures of the steps of a run that the check takes, which only read: each
// is a problem that a run would meet, but a file that is not there, which a run
// creates.
class ReadFailures : public StepFailures {
 public:
  explicit ReadFailures(Report& report) : report_(report) {}

  void pass_over(const Error& error) override {
    if (error.code == ErrorCode::kNotFound || error.code == ErrorCode::kPastEnd ||
        error.code == ErrorCode::kGivenUp)
      return;
    report_.problem(error.message, error.code);
  }

 private:
  Report& report_;
};

// What one check works with.
class Check {
 public:
  Check(const Platform& platform, Report& report)
      : files_(platform.files),
        report_(report),
        instant_(platform.clock.now()),
        failures_(report),
        env_{files_, instant_, console_, failures_} {}

  // The whole check of the configuration at `config_path`.
  void all_of(std::string_view config_path);

 private:
  // The full path of `path`, as the configuration or zorva names it; `path` itself
  // when it has none.
  std::string where(std::string_view path) {
    return files_.full_path(board_path(path)).value_or(std::string(path));
  }

  // Whether a file or directory stands at `path`.
  bool exists(std::string_view path) {
    Result<FilePlace> place = files_.locate(board_path(path));
    return place.ok() && place->itself.has_value();
  }

  void check_data_directory();
  void check_lock();
  void describe_config(const BulletinConfig& config);
  void check_door_form(const BulletinConfig& config, const DoorInfo& door);
  void describe_caller(const BulletinConfig& config, const DoorInfo& door,
                       const std::optional<LeftOut>& left);
  void describe_day();
  void plan(const BulletinConfig& config, const DoorInfo* door, bool listed);
  void will_write(std::string_view path, const std::string& what);
  void check_written(const BulletinConfig& config, const std::string& context,
                     std::string_view path,
                     std::optional<Bulletin> bulletin = std::nullopt);
  void check_read(const std::string& context, std::string_view path);
  void check_files(const BulletinConfig& config, const DoorInfo* door);

  FileSystem& files_;
  Report& report_;
  FixedClock instant_;
  ReadFailures failures_;
  // The run's steps that the check takes say nothing on the console.
  class Silent : public Terminal {
    void write_out(std::string_view) override {}
    void write_error_line(std::string_view) override {}
    bool shows_colour() const override { return false; }
  } silent_;
  Console console_{silent_};
  Env env_;
  DayState day_;
  bool new_day_ = false;
  bool lock_file_missing_ = false;
  bool wrote_ = false;             // the plan has a step
  std::set<std::string> checked_;  // the files checked for their writes
};

void Check::all_of(std::string_view config_path) {
  report_.line("zorva --check " + std::string(config_path) +
               ": what a run would do now; nothing is written.");
  report_.line("Data directory: " + where("."));
  check_lock();
  check_data_directory();
  Result<BulletinConfig> config = read_config(files_, config_path);
  if (!config) {
    report_.problem(config.error().message, config.error().code, /*usage=*/true);
    return;
  }
  describe_config(*config);

  Result<DoorInfo> door = read_door_info(files_, config->door_file_path);
  if (door) {
    report_.line("Door information file: " + where(config->door_file_path));
    check_door_form(*config, *door);
    read_last_call(env_, *door, day_);
  } else {
    report_.problem(door.error().message, door.error().code, /*usage=*/true);
  }
  std::optional<TextReader> date_file;
  read_stored_date(env_, day_, date_file);
  if (date_file) date_file->close();

  std::optional<LeftOut> left;
  if (door) {
    left = left_out(*door, *config, {day_.last_name, day_.last_time, day_.last_calls});
    describe_caller(*config, *door, left);
  }
  describe_day();
  plan(*config, door ? &*door : nullptr, door && !left);
  check_files(*config, door ? &*door : nullptr);
}

void Check::check_data_directory() {
  const Status checked = files_.check_directory(".");
  if (checked) return;
  // Without its lock's file, which it cannot make there, a run does nothing.
  report_.problem("data directory: " + where(".") + ": " + checked.error().message +
                      "; a run can create, replace or rename none of its files there" +
                      (lock_file_missing_ ? ", nor make its lock's file, zorva.lck, "
                                            "without which it lists no call"
                                          : ""),
                  checked.error().code);
}

void Check::check_lock() {
  lock_file_missing_ = !exists(kLockFileName);
  const Result<bool> held = files_.lock_held();
  if (!held) {
    report_.problem(
        "cannot lock the data directory: " + where(".") + ": " + held.error().message,
        held.error().code);
  } else if (*held) {
    report_.problem("the data directory's lock, " + where(kLockFileName) +
                    ", is held by another run now; a run waits up to 30 seconds for "
                    "it, and lists no call when it is not let go");
  }
}

void Check::describe_config(const BulletinConfig& config) {
  report_.line("Configuration file: " + where(config.config_path));
  if (!config.last_callers_path.empty()) {
    report_.line("\"Last Callers\" bulletin (item 25): " +
                 where(config.last_callers_path) + ", the last " +
                 std::to_string(config.last_callers_count) + " callers (item 26)");
  }
  if (config.history_days > 0) {
    report_.line("Days kept (item 27): " + std::to_string(config.history_days) +
                 ", in " + where(kHistoryPath));
  }
  if (config.notes) {
    const std::string first = config.notes->first.empty()
                                  ? ""
                                  : ", from " + quoted(config.notes->first) + " on";
    report_.note("the text after item 24" + first +
                 ", is taken for notes, not for items 25 to 27, since " +
                 config.notes->reason +
                 ": no \"Last Callers\" bulletin is kept, and no days in history");
  }
  for (const std::string& finding : config.findings) report_.note(finding);
}

void Check::check_door_form(const BulletinConfig& config, const DoorInfo& door) {
  const std::string path = where(config.door_file_path);
  if (auto file = files_.open_input(board_path(config.door_file_path))) {
    FirstBytesInput input(std::move(*file), kUtf16FirstBytes);
    Result<std::string_view> first = input.first_bytes();
    if (first && saved_as_utf16(*first)) {
      report_.problem("door information file: " + path +
                      ": saved as UTF-16 text; the board writes it as plain text: save "
                      "a copy made by hand as plain text");
    }
  }
  if (std::optional<std::string> missing = missing_door_lines(door, config))
    report_.note("door information file: " + path + ": " + *missing);
}

void Check::describe_caller(const BulletinConfig& config, const DoorInfo& door,
                            const std::optional<LeftOut>& left) {
  const std::string& name = door.line(DoorLine::kFullName);
  const std::string caller =
      "Caller: " + name + " (DOOR.SYS line 10), node " + door.line(DoorLine::kNode);
  if (!left) {
    report_.line(caller + ": listed, with this line in the log:");
    std::string line = log_line_text(make_caller_entry(door, config, instant_));
    for (std::size_t start = 0; start < line.size();) {
      const std::size_t end = std::min(line.find("\r\n", start), line.size());
      report_.line("  " + line.substr(start, end - start));
      start = end + 2;
    }
    return;
  }
  const std::optional<std::string> node_file =
      node_file_path(door.line(DoorLine::kNode));
  switch (*left) {
    case LeftOut::kRepeat:
      // A node that names no file keeps no last call: only an empty name and time
      // of call are the same as none.
      report_.line(caller +
                   ": left out, as a second run for the node's last call (its name, "
                   "time of call and number of calls are in " +
                   (node_file ? where(*node_file) : "no node's file") + ")");
      return;
    case LeftOut::kSysop:
      report_.line(caller + ": left out as the sysop (item 7): DOOR.SYS line 35, " +
                   quoted(door.line(DoorLine::kSysopName)) +
                   ", is the caller's name or alias");
      return;
    case LeftOut::kLocalLogin:
      report_.line(caller +
                   ": left out as a local login (item 8): DOOR.SYS line 1 is COM0:");
      return;
    case LeftOut::kExcluded:
      break;
  }
  const int item = name == config.excluded_name_1   ? 9
                   : name == config.excluded_name_2 ? 10
                                                    : 11;
  report_.line(caller + ": left out, as item " + std::to_string(item) + " names");
}

void Check::describe_day() {
  const LocalTime now = instant_.now();
  const std::string today = date_text(now);
  if (day_.unsettled) {
    report_.line("Day: date.dat cannot be read; a run starts no new day");
  } else if (!exists(kDatePath)) {
    new_day_ = true;
    report_.line("Day: no date.dat yet; a run starts the board's first day, " + today);
  } else if (day_.stored_date == today) {
    report_.line("Day: " + today + ", as date.dat records it; the day goes on");
  } else if (records_later_day(day_, now)) {
    day_.clock_behind = true;
    report_.line("Day: date.dat records " + day_.stored_date +
                 ", later than the clock's day; a run starts no new day");
    report_.problem("the clock reads " + today + ", before the day recorded in " +
                    std::string(kDatePath) + ", " + day_.stored_date +
                    ": a run starts no new day and adds its call to that day's log "
                    "(remove date.dat if the clock is right)");
  } else {
    new_day_ = true;
    const std::string stored =
        day_.stored_date.empty() ? "no date" : quoted(day_.stored_date);
    report_.line("Day: date.dat holds " + stored + ", the clock reads " + today +
                 "; a run starts a new day");
  }
}

void Check::will_write(std::string_view path, const std::string& what) {
  if (!wrote_) report_.line("A run now would:");
  wrote_ = true;
  report_.line(std::string(exists(path) ? "  replace " : "  create ") + where(path) +
               ": " + what);
}

void Check::plan(const BulletinConfig& config, const DoorInfo* door, bool listed) {
  if (!door) {
    report_.line("A run now would write nothing: it would end with the usage message.");
    return;
  }
  const std::string today = date_text(instant_.now());
  if (lock_file_missing_)
    will_write(kLockFileName, "the lock that the runs of every node take turns by");
  if (new_day_) {
    will_write(kDatePath, "the day, " + today);
    const bool log = exists(kTodayLogPath);
    if (config.history_days > 0 && log) {
      if (std::optional<std::string> name = kept_day_name(day_.stored_date)) {
        report_.line("  keep " + where(kTodayLogPath) + " as " +
                     where(std::string(kHistoryPath) + "/" + *name) +
                     " (a second name, or a copy), and remove the days kept there "
                     "beyond the newest " +
                     std::to_string(config.history_days));
      } else {
        report_.problem(
            "cannot keep the day's log in history: " + std::string(kTodayLogPath) +
            ": date.dat holds no date (mm-dd-yyyy) to name the day by; it "
            "stays in yestcall.dat until the next rollover");
      }
    }
    if (log) {
      report_.line("  rename " + where(kTodayLogPath) + " to " +
                   where(kYesterdayLogPath) + ": today's log becomes yesterday's");
    }
    will_write(config.yesterday_bulletin_path,
               log ? "Who Called Yesterday?, for " + day_.stored_date.substr(0, 5) +
                         ", from that log"
                   : std::string("Who Called Yesterday?, with no callers"));
  }
  const std::string name = door->line(DoorLine::kFullName);
  const std::string bulletin_date =
      day_.clock_behind ? day_.stored_date.substr(0, 5) : today.substr(0, 5);
  if (listed) {
    if (!new_day_ && !day_.today_recorded && !day_.unsettled && !day_.clock_behind)
      will_write(kDatePath, "the day, " + today);
    if (!new_day_ && exists(kTodayLogPath)) {
      will_write(kTodayLogPath, "today's log, with " + name + " first");
    } else {
      report_.line("  create " + where(kTodayLogPath) + ": today's log, with " + name);
    }
    will_write(config.today_bulletin_path, "Who Called Today?, for " + bulletin_date);
    if (!config.last_callers_path.empty()) {
      will_write(kLastCallersStatePath, "the last callers, " + name + " first");
      will_write(config.last_callers_path,
                 "The Last " + std::to_string(config.last_callers_count) + " Callers");
    }
    if (std::optional<std::string> node = node_file_path(door->line(DoorLine::kNode)))
      will_write(*node, "node " + door->line(DoorLine::kNode) + "'s last call");
  } else if (new_day_) {
    will_write(config.today_bulletin_path,
               "Who Called Today?, for " + today.substr(0, 5) + ", with no callers");
  }
  if (!wrote_) report_.line("A run now would write nothing.");
}

void Check::check_written(const BulletinConfig& config, const std::string& context,
                          std::string_view path, std::optional<Bulletin> bulletin) {
  if (!checked_.insert(std::string(path)).second) return;
  const Status checked = files_.check_output(board_path(path));
  if (!checked) {
    report_.problem(context + ": " + where(path) + ": " + checked.error().message,
                    checked.error().code);
    return;
  }
  if (!bulletin) return;
  // Only the configuration knows which files are zorva's own.
  if (std::optional<Error> refused = bulletin_refusal(files_, config, *bulletin))
    report_.problem(context + ": " + where(path) + ": " + refused->message);
}

void Check::check_read(const std::string& context, std::string_view path) {
  Result<std::unique_ptr<InputFile>> file = files_.open_input(board_path(path));
  if (!file && file.error().code != ErrorCode::kNotFound)
    report_.problem(context + ": " + where(path) + ": " + file.error().message,
                    file.error().code);
}

void Check::check_files(const BulletinConfig& config, const DoorInfo* door) {
  check_written(config, "today's bulletin", config.today_bulletin_path,
                Bulletin::kToday);
  check_written(config, "yesterday's bulletin", config.yesterday_bulletin_path,
                Bulletin::kYesterday);
  if (!config.last_callers_path.empty()) {
    check_written(config, "the \"Last Callers\" bulletin", config.last_callers_path,
                  Bulletin::kLastCallers);
    check_read("the last callers", kLastCallersStatePath);
    check_written(config, "the last callers", kLastCallersStatePath);
  }
  check_read("today's log", kTodayLogPath);
  check_written(config, "today's log", kTodayLogPath);
  check_read("yesterday's log", kYesterdayLogPath);
  check_written(config, "yesterday's log", kYesterdayLogPath);
  check_written(config, "the date of the day", kDatePath);
  if (door) {
    if (std::optional<std::string> node = node_file_path(door->line(DoorLine::kNode)))
      check_written(config, "the node's last call", *node);
  }
  if (config.history_days > 0 && exists(kHistoryPath)) {
    const Status checked = files_.check_directory(kHistoryPath);
    if (!checked) {
      report_.problem("the days kept in history: " + where(kHistoryPath) + ": " +
                      checked.error().message);
    }
    const std::string day =
        kept_day_name(day_.stored_date) ? day_.stored_date : date_text(instant_.now());
    if (std::vector<std::string> ahead = days_kept_after(files_, day); !ahead.empty()) {
      report_.note("history holds " + std::to_string(ahead.size()) +
                   " day(s) dated after the board's day, " + day + ", from " +
                   ahead.front() +
                   " on, which no new day counts or removes (a clock "
                   "that ran ahead kept them): remove them by hand if they are no "
                   "real days");
    }
  }
}

}  // namespace

ExitStatus check(const Platform& platform, std::string_view config_path) {
  Console console(platform.terminal);
  Report report(console);
  Check(platform, report).all_of(config_path);
  return report.finish();
}

}  // namespace zorva
