#include "run/check.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/bulletin_summary.h"
#include "bulletin/own_files.h"
#include "caller/bulletin_config.h"
#include "caller/caller_entry.h"
#include "caller/door_info.h"
#include "caller/screening.h"
#include "history/caller_log.h"
#include "history/day_state.h"
#include "history/history_folder.h"
#include "history/recent_callers.h"
#include "platform/check_file_system.h"
#include "platform/clock.h"
#include "platform/names.h"
#include "text/byte_order_mark.h"

namespace zorva {
namespace {

// How much of a file's text a line quotes.
constexpr std::size_t kQuotedLength = 40;

// `text` in double quotes, cut to kQuotedLength bytes.
std::string quoted(std::string_view text) {
  if (text.size() <= kQuotedLength) return "\"" + std::string(text) + "\"";
  // The cut counts the dots: 41 bytes become the first 37 and "...", 40 in all between the quotes.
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
  // usage message.
  void problem(std::string text, bool usage = false) {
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
    // usage_ is set only where a problem is added, so a count of 0 rules it out. Notes are not
    // counted and leave the status at kDone.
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
};

// The run's console as the check hears it: standard output kept from the sysop,
// each standard-error line kept for the report, with whether it follows from a
// problem that the check tells in its own words (`folding`).
class RunLines : public Terminal {
 public:
  // Bytes that `shown_on` shows as characters are written as they are.
  explicit RunLines(const Terminal& shown_on) : shown_on_(shown_on) {}

  void write_out(std::string_view) override {}
  void write_error_line(std::string_view line) override {
    if (!folding) errors.emplace_back(line);
  }
  bool shows_colour() const override { return false; }
  std::size_t printable_length(std::string_view bytes) const override {
    return shown_on_.printable_length(bytes);
  }

  std::vector<std::string> errors;
  bool folding = false;

 private:
  const Terminal& shown_on_;
};

// The lines of `text`, each without its line end.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> all;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    all.push_back(line);
    start = end + 1;
  }
  return all;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What one check works with.
class Check {
 public:
  Check(const Platform& platform, Report& report)
      : files_(platform.files),
        report_(report),
        instant_(platform.clock.now()),
        view_(platform.files),
        lines_(platform.terminal) {}

  // The whole check of the configuration at `config_path`.
  void all_of(std::string_view config_path);

 private:
  // The full path of `path`, as the configuration or zorva names it; `path` itself
  // when it has none.
  std::string where(std::string_view path) {
    return view_.full_path(board_path(path)).value_or(std::string(path));
  }

  // Whether `a` and `b`, as the configuration or zorva names them, are one file.
  bool same_file(std::string_view a, std::string_view b) {
    return where(a) == where(b);
  }

  // Whether a file or directory stands at `path` on the disk.
  bool exists(std::string_view path) {
    // locate() can succeed for a path where nothing stands, so both conditions are needed; a path
    // it cannot locate counts as absent.
    Result<FilePlace> place = files_.locate(board_path(path));
    return place.ok() && place->itself.has_value();
  }

  // The contents of `path` in the view, as the run left it.
  std::string contents(std::string_view path);

  void check_data_directory();
  void failing(const Error& error);
  void describe_config(const BulletinConfig& config);
  void check_door_form(const BulletinConfig& config, const DoorInfo& door);
  void describe_caller();
  void describe_day();
  void describe_changes();
  void check_other_writes();
  void check_history();
  std::string what_is(const std::string& path);

  FileSystem& files_;
  Report& report_;
  FixedClock instant_;
  CheckFileSystem view_;
  RunLines lines_;
  RunRecord record_;
  bool directory_said_ = false;  // the data directory takes no new file
  bool lock_file_missing_ = false;
};

void Check::all_of(std::string_view config_path) {
  report_.line("zorva --check " + std::string(config_path) +
               ": what a run would do now; nothing is written.");
  report_.line("Data directory: " + where("."));
  lock_file_missing_ = !exists(kLockFileName);
  check_data_directory();
  record_.failing = [this](const Error& error) { failing(error); };
  record_.failed = [this] { lines_.folding = false; };
  const ExitStatus status = run({view_, instant_, lines_}, config_path, &record_);

  if (record_.config) describe_config(*record_.config);
  if (record_.door) {
    report_.line("Door information file: " + where(record_.config->door_file_path));
    check_door_form(*record_.config, *record_.door);
  }
  describe_caller();
  describe_day();
  if (status == ExitStatus::kUsage) {
    report_.line("A run now would write nothing: it would end with the usage message.");
  } else {
    describe_changes();
  }
  for (const std::string& line : lines_.errors) {
    report_.problem(line.starts_with("zorva: ") ? line.substr(7) : line,
                    status == ExitStatus::kUsage);
  }
  check_other_writes();
  check_history();
}

// The folder of the days kept: whether it takes new names, when the run met it
// not, and the days in it dated after the board's day.
void Check::check_history() {
  if (!record_.config || record_.config->history_days <= 0 || !exists(kHistoryPath))
    return;
  const std::string folder = where(kHistoryPath);
  bool met = false;
  for (const std::string& path : view_.refused())
    met = met || where(path).starts_with(folder);
  if (const Status checked = files_.check_directory(kHistoryPath); !checked && !met)
    report_.problem("the days kept in history: " + folder + ": " +
                    checked.error().message);
  const std::string stored = record_.day ? record_.day->stored_date : "";
  const std::string day = kept_day_name(stored) ? stored : date_text(instant_.now());
  if (std::vector<std::string> ahead = days_kept_after(files_, day); !ahead.empty()) {
    report_.note("history holds " + std::to_string(ahead.size()) +
                 " day(s) dated after the board's day, " + day + ", from " +
                 ahead.front() +
                 " on, which no new day counts or removes (a clock "
                 "that ran ahead kept them): remove them by hand if they are no "
                 "real days");
  }
}

// The files that this run did not write but others do, on another call or day:
// each must be one that may be written, or be missing in a directory that takes
// new files.
void Check::check_other_writes() {
  if (!record_.config) return;
  std::vector<std::string> met;  // the files this run wrote or was refused
  for (const ViewChange& change : view_.changes()) {
    met.push_back(where(change.path));
    if (!change.to.empty()) met.push_back(where(change.to));
  }
  for (const std::string& path : view_.refused()) met.push_back(where(path));
  std::optional<std::string> node_file;
  if (record_.door) node_file = node_file_path(record_.door->line(DoorLine::kNode));
  for (const WrittenFile& file : files_runs_write(*record_.config, node_file)) {
    const std::string path = where(file.path);
    if (file.path.empty() || std::find(met.begin(), met.end(), path) != met.end())
      continue;
    met.push_back(path);
    const Status checked = files_.check_output(board_path(file.path));
    if (checked ||
        (directory_said_ && checked.error().code == ErrorCode::kDataDirectoryDenied))
      continue;
    report_.problem(file.what + ": " + path + ": " + checked.error().message);
  }
}

void Check::check_data_directory() {
  const Status checked = files_.check_directory(".");
  if (checked || checked.error().code != ErrorCode::kDataDirectoryDenied) return;
  directory_said_ = true;
  // Without its lock's file, which it cannot make there, a run does nothing.
  report_.problem("data directory: " + where(".") + ": " + checked.error().message +
                  "; a run can create, replace or rename none of its files there" +
                  (lock_file_missing_ ? ", nor make its lock's file, zorva.lck, "
                                        "without which it lists no call"
                                      : ""));
}

// A failure of the run's steps: its standard-error line is the problem, unless it
// follows from one that the check tells in its own words.
void Check::failing(const Error& error) {
  if (error.code == ErrorCode::kLockTimeout) {
    lines_.folding = true;
    report_.problem("the data directory's lock, " + where(kLockFileName) +
                    ", is held by another run now; a run waits up to 30 seconds for "
                    "it, and lists no call when it is not let go");
    return;
  }
  lines_.folding = directory_said_ && (error.code == ErrorCode::kDataDirectoryDenied ||
                                       (!record_.locked && lock_file_missing_));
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

void Check::describe_caller() {
  if (!record_.door || (!record_.listed && !record_.left_out)) return;
  const BulletinConfig& config = *record_.config;
  const DoorInfo& door = *record_.door;
  const std::string& name = door.line(DoorLine::kFullName);
  const std::string caller =
      "Caller: " + name + " (DOOR.SYS line 10), node " + door.line(DoorLine::kNode);
  if (record_.listed) {
    report_.line(caller + ": listed, with this line in the log:");
    const std::string line = log_line_text(*record_.listed);
    for (std::string_view each : text_lines(line))
      report_.line("  " + std::string(each));
    return;
  }
  const std::optional<std::string> node_file =
      node_file_path(door.line(DoorLine::kNode));
  switch (*record_.left_out) {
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

std::string Check::contents(std::string_view path) {
  std::string all;
  Result<std::unique_ptr<InputFile>> file = view_.open_input(path);
  if (!file) return all;
  std::string block(kBlockSize, '\0');
  for (;;) {
    Result<std::size_t> got = (*file)->read(block);
    if (!got || *got == 0) break;
    all.append(block.data(), *got);
  }
  return all;
}

void Check::describe_day() {
  if (!record_.day) return;
  const DayState& day = *record_.day;
  const std::string today = date_text(instant_.now());
  // What the run left in date.dat, and whether it found one.
  bool first_day = false;
  bool written = false;
  for (const ViewChange& change : view_.changes()) {
    if (change.kind != ViewChange::Kind::kWritten || !same_file(change.path, kDatePath))
      continue;
    written = true;
    first_day = !change.existed;
  }
  const std::string date_file = contents(kDatePath);
  const std::vector<std::string_view> recorded = text_lines(date_file);
  const bool new_day =
      written && (recorded.empty() ? "" : recorded.front()) != day.stored_date;
  if (day.unsettled) {
    report_.line("Day: date.dat cannot be read; a run starts no new day");
  } else if (day.clock_behind) {
    report_.line("Day: date.dat records " + day.stored_date +
                 ", later than the clock's day; a run starts no new day");
  } else if (first_day) {
    report_.line("Day: no date.dat yet; a run starts the board's first day, " + today);
  } else if (new_day || day.rolled_over) {
    const std::string stored =
        day.stored_date.empty() ? "no date" : quoted(day.stored_date);
    report_.line("Day: date.dat holds " + stored + ", the clock reads " + today +
                 "; a run starts a new day");
  } else {
    report_.line("Day: " + day.stored_date +
                 ", as date.dat records it; the day goes on");
  }
}

std::string Check::what_is(const std::string& path) {
  if (same_file(path, kLockFileName))
    return "the lock that the runs of every node take turns by";
  const std::string text = contents(path);
  const std::vector<std::string_view> lines = text_lines(text);
  if (same_file(path, kDatePath)) {
    return "the day, " + std::string(lines.empty() ? "" : lines.front());
  }
  if (same_file(path, kTodayLogPath) || same_file(path, kYesterdayLogPath)) {
    const std::string which =
        same_file(path, kTodayLogPath) ? "today's log" : "yesterday's log";
    if (lines.empty()) return which + ", empty";
    return which + ", " + counted(lines.size(), "line", "lines") + ", " +
           name_in_log_line(lines.front()) + " first";
  }
  if (record_.config) {
    const BulletinConfig& config = *record_.config;
    for (const std::string* bulletin :
         {&config.today_bulletin_path, &config.yesterday_bulletin_path,
          &config.last_callers_path}) {
      if (!bulletin->empty() && same_file(path, *bulletin))
        if (std::optional<BulletinSummary> summary = read_bulletin_summary(text))
          return summary->text();
    }
  }
  if (same_file(path, kLastCallersStatePath)) {
    std::optional<RecentCall> newest;
    if (!lines.empty()) newest = read_recent_call(lines.front());
    return "the last callers, " + counted(lines.size(), "call", "calls") +
           (newest ? ", " + name_in_log_line(newest->line) + " first" : "");
  }
  if (record_.door) {
    const std::string& node = record_.door->line(DoorLine::kNode);
    if (std::optional<std::string> node_file = node_file_path(node);
        node_file && same_file(path, *node_file))
      return "node " + node + "'s last call";
  }
  // The bulletins' copies, and whatever else runs write.
  if (record_.config) {
    std::optional<std::string> node_file;
    if (record_.door) node_file = node_file_path(record_.door->line(DoorLine::kNode));
    for (const WrittenFile& file : files_runs_write(*record_.config, node_file)) {
      if (!file.path.empty() && same_file(path, file.path)) return file.what;
    }
  }
  return "";
}

void Check::describe_changes() {
  std::vector<std::string> said;  // the files whose writes are told
  std::vector<std::string> lines;
  for (const ViewChange& change : view_.changes()) {
    const std::string path = where(change.path);
    switch (change.kind) {
      case ViewChange::Kind::kWritten: {
        if (std::find(said.begin(), said.end(), path) != said.end()) break;
        said.push_back(path);
        const std::string what = what_is(change.path);
        lines.push_back(std::string(change.existed ? "  replace " : "  create ") +
                        path + (what.empty() ? "" : ": " + what));
        break;
      }
      case ViewChange::Kind::kRenamed:
        std::erase(said, path);
        lines.push_back("  rename " + path + " to " + where(change.to) +
                        (same_file(change.path, kTodayLogPath) &&
                                 same_file(change.to, kYesterdayLogPath)
                             ? ": today's log becomes yesterday's"
                             : ""));
        break;
      case ViewChange::Kind::kNamed:
        lines.push_back("  keep " + path + " as " + where(change.to) +
                        " (a second name, or a copy)");
        break;
      case ViewChange::Kind::kRemoved:
        std::erase(said, path);
        lines.push_back("  remove " + path);
        break;
      case ViewChange::Kind::kDirectory:
        lines.push_back("  make the folder " + path);
        break;
    }
  }
  if (lines.empty()) {
    report_.line("A run now would write nothing.");
    return;
  }
  report_.line("A run now would:");
  for (const std::string& line : lines) report_.line(line);
}

}  // namespace

// `report` must outlive the Check, which keeps a reference to it. finish() also runs when all_of()
// ended early, so an unreadable configuration still gets its sum and status.
ExitStatus check(const Platform& platform, std::string_view config_path) {
  Console console(platform.terminal);
  Report report(console);
  Check(platform, report).all_of(config_path);
  return report.finish();
}

}  // namespace zorva
