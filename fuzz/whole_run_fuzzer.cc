// Whole runs on the in-memory file system: a board whose data files, clock, caller
// and failures the input chooses, one run with the failures and then a healthy run
// for the next caller. After each run it checks what zorva promises a sysop, not
// only that nothing crashed:
// - the exit status agrees with standard error (where a clock gone back is said
//   without a failure), and a run ended by the usage rule changed no file;
// - every file zorva replaces is either as it was or whole and new, and a file
//   that could not be written at all is as it was;
// - yesterday's log changes only by becoming today's old log, and every line of
//   today's old log is still in today's or yesterday's log;
// - a call that a run listed with exit status 0 is in today's log, its name and
//   city with each "@" and control byte as "?", while the node's file keeps the
//   name as the door gave it;
// - standard output holds no control byte but its line ends;
// - the stored day changes only with a rollover, and two runs of one day roll
//   over at most once between them: no line of the first run's log is lost;
// - no unfinished file is left by a run that was not cut short, nor by the
//   healthy run after it;
// - a run that could not get the lock writes nothing;
// - a power cut after a run keeps what the run reported: its listed call and
//   every line of the logs;
// - on a board that keeps a "Last Callers" bulletin, callers.dat is as it was or
//   holds the run's call first and then the calls it held, as many as are kept,
//   so a call once kept is lost only to newer ones; a run listed with exit
//   status 0 put its call first; a power cut keeps callers.dat old or new; a
//   board that keeps none never has callers.dat changed.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "platform/memory_file_system.h"
#include "platform/test_platform.h"
#include "run/run.h"
#include "run/test_board.h"
#include "text/text_reader.h"

namespace zorva::fuzz {
namespace {

constexpr std::string_view kPrintable =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghij"
    "klmnopqrstuvwxyz{|}~";
// What a caller may type: the printable bytes, "@" among them, and control bytes
// that a door line can hold.
const std::string kTyped = std::string(kPrintable) + "\x01\x07\x08\t\x1b\x7f";

using Files = std::map<std::string, std::string>;

Files snapshot(const MemoryFileSystem& files) {
  Files all;
  for (const std::string& path : files.paths()) all[path] = *files.contents(path);
  return all;
}

std::optional<std::string> file_in(const Files& files, const std::string& path) {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

std::string shown(const std::optional<std::string>& file) {
  if (!file) return "(missing)";
  std::string text;
  for (unsigned char c : file->substr(0, 400)) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      text += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return text + (file->size() > 400 ? "..." : "");
}

// The lines that `file` reads back as, or nothing when a read fails.
std::optional<std::vector<std::string>> read_lines(
    const std::optional<std::string>& file) {
  std::vector<std::string> lines;
  if (!file) return lines;
  MemoryFileSystem scratch;
  scratch.add_file("log", *file);
  auto reader = TextReader::open(scratch, "log");
  if (!reader) return std::nullopt;
  while (!reader->at_end()) {
    auto line = reader->read_line();
    if (!line) return std::nullopt;
    lines.push_back(std::move(*line));
  }
  return lines;
}

// The first text item of `file`, as the run reads the stored date.
std::optional<std::string> first_item(const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  MemoryFileSystem scratch;
  scratch.add_file("item", *file);
  auto reader = TextReader::open(scratch, "item");
  if (!reader) return std::nullopt;
  auto item = reader->read_text_item();
  if (!item) return std::nullopt;
  return *item;
}

using Hundredths = std::chrono::duration<std::int64_t, std::centi>;
using Instant = std::chrono::time_point<std::chrono::system_clock, Hundredths>;

Instant instant_of(const LocalTime& t) {
  using namespace std::chrono;
  const sys_days date = year_month_day{year{t.year}, month{unsigned(t.month)},
                                       std::chrono::day{unsigned(t.day)}};
  return Instant(
      duration_cast<Hundredths>(date.time_since_epoch()) +
      Hundredths((t.hour * 3600 + t.minute * 60 + t.second) * 100 + t.hundredths));
}

LocalTime local_time_of(Instant instant) {
  using namespace std::chrono;
  const sys_days date = floor<days>(instant);
  const year_month_day calendar(date);
  const std::int64_t in_day = (instant - date).count();
  return {int(calendar.year()),
          int(unsigned(calendar.month())),
          int(unsigned(calendar.day())),
          int(in_day / 360000),
          int(in_day / 6000 % 60),
          int(in_day / 100 % 60),
          int(in_day % 100)};
}

// A clock that moves on by a fixed step at every reading, and keeps the dates it
// showed.
class TickingClock : public Clock {
 public:
  TickingClock(LocalTime start, int step_hundredths)
      : next_(instant_of(start)), step_(step_hundredths) {}

  LocalTime now() override {
    LocalTime shown = local_time_of(next_);
    next_ += Hundredths(step_);
    dates_.insert(date_text(shown));
    return shown;
  }

  const std::set<std::string>& dates() const { return dates_; }
  // What the next reading will show.
  LocalTime next() const { return local_time_of(next_); }

 private:
  Instant next_;
  int step_;
  std::set<std::string> dates_;
};

// The caller of a run, and what the log line of a listed call must show.
struct Caller {
  std::string name;   // door line 10, up to 16 typed bytes
  std::string city;   // door line 11
  std::string node;   // door line 4
  std::string on;     // door line 44, up to 5 bytes
  std::string com;    // door line 1
  std::string speed;  // door line 2
  std::string level;  // door line 15
  std::string sysop;  // door line 35
  std::string alias;  // door line 36

  std::string door() const {
    return test_board::door_of({{1, com},
                                {2, speed},
                                {4, node},
                                {10, name},
                                {11, city},
                                {15, level},
                                {35, sysop},
                                {36, alias},
                                {44, on}});
  }

  // The caller's log line, without its line end; columns 45 to 49 (the time of
  // leaving) are left blank, as the clock decides them. The name and the city
  // show no "@", "|", "%" and no control byte: each is a "?".
  std::string log_line() const {
    auto as_text = [](std::string text) {
      for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '@' || c == '|' || c == '%') c = '?';
      }
      return text;
    };
    static const std::map<std::string, std::string> kLabels = {
        {"10", "Visitor"}, {"20", "Member"},    {"30", "Regular"},
        {"50", "Trusted"}, {"100", "Co-Sysop"}, {"110", "Sysop"}};
    auto label = kLabels.find(level);
    std::string line =
        test_board::log_line({.name = as_text(name),
                              .city = as_text(city.substr(0, 18)),
                              .on = on,
                              .speed = speed == "0" ? "LOCAL" : speed,
                              .node = node.size() <= 2 ? node : "",
                              .level = label == kLabels.end() ? "" : label->second});
    line.resize(line.size() - 2);
    return line;
  }

  // The node's last-call file, when the node can name one.
  std::optional<std::string> node_file() const {
    if (node.size() > 8) return std::nullopt;
    for (char c : node) {
      const bool fits = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z') || c == '-' || c == '_';
      if (!fits) return std::nullopt;
    }
    return "last" + node + ".dat";
  }
};

Caller pick_caller(FuzzInput& in) {
  static const char* const kNodes[] = {"2", "1", "12", "", "abc", "../x", "123456789"};
  static const char* const kSpeeds[] = {"38400", "0", "2400"};
  static const char* const kLevels[] = {"20", "10", "110", "7", "30", "abc"};
  Caller caller;
  caller.name = in.text_of(kTyped, 16);
  // The name backwards, "@" codes and all: the city takes no bytes of the input,
  // so that every input keeps the meaning it had before cities were fuzzed.
  caller.city.assign(caller.name.rbegin(), caller.name.rend());
  caller.node = kNodes[in.below(std::size(kNodes))];
  caller.on = in.text_of("0123456789:", 5);
  caller.com = in.below(4) == 0 ? "COM0:" : "COM1:";
  caller.speed = kSpeeds[in.below(std::size(kSpeeds))];
  caller.level = kLevels[in.below(std::size(kLevels))];
  caller.sysop = in.below(4) == 0 ? caller.name : "THE SYSOP";
  caller.alias = in.below(8) == 0 ? "THE SYSOP" : "Owl";
  return caller;
}

// A log as the input describes it: missing, raw bytes, or lines with a choice of
// line ends, perhaps without the last one and perhaps with an end-of-file mark.
std::optional<std::string> pick_log(FuzzInput& in) {
  switch (in.below(4)) {
    case 0:
      return std::nullopt;
    case 1:
      return in.long_text();
    default: {
      static const char* const kEnds[] = {"\r\n", "\r\n", "\n", "\r"};
      const char* end = kEnds[in.below(std::size(kEnds))];
      std::string log;
      for (int lines = in.below(12); lines > 0; --lines) {
        log += in.text_of(kPrintable, 90) + end;
      }
      if (in.below(4) == 0 && !log.empty()) log.pop_back();
      if (in.below(4) == 0) log.insert(in.below(int(log.size()) + 1), "\x1a");
      return log;
    }
  }
}

std::string date_of(int year, int month, int day) {
  return date_text(LocalTime{year, month, day});
}

// The data files of the board before the first run.
void fill_board(FuzzInput& in, MemoryFileSystem& files, const LocalTime& start,
                const Caller& caller) {
  files.add_file("board.cfg", test_board::config_text("DOOR.SYS"));
  files.add_file("DOOR.SYS", caller.door());
  switch (in.below(5)) {
    case 0:
      break;
    case 1:
      files.add_file("date.dat", date_text(start) + "\r\n");
      break;
    case 2:
      files.add_file(
          "date.dat",
          date_of(start.year, start.month, std::max(1, start.day - 1)) + "\r\n");
      break;
    case 3:
      files.add_file("date.dat", in.text());
      break;
    default:
      files.add_file(
          "date.dat",
          date_of(1990 + in.below(40), 1 + in.below(12), 1 + in.below(28)) + "\r\n");
  }
  if (auto log = pick_log(in)) files.add_file("lastcall.dat", *log);
  if (auto log = pick_log(in)) files.add_file("yestcall.dat", *log);
  if (auto node_file = caller.node_file(); node_file && in.flag()) {
    files.add_file(*node_file, in.below(3) == 0
                                   ? in.text()
                                   : caller.name + "\r\n" + caller.on + "\r\n");
  }
  if (in.flag()) files.add_file("TODAY.TXT", "old today\r\n");
  if (in.flag()) files.add_file("YESTERDY.TXT", "old yesterday\r\n");
  const std::string leftovers = in.text_of("TYLD", 2);
  for (char which : leftovers) {
    const char* target = which == 'T'   ? "TODAY.TXT"
                         : which == 'Y' ? "YESTERDY.TXT"
                         : which == 'L' ? "lastcall.dat"
                                        : "date.dat";
    files.add_file(replacement_path(target), "unfinished");
  }
}

// Whether the board keeps a "Last Callers" bulletin, and how many callers it lists.
struct LastCallers {
  bool kept = false;
  std::size_t count = 10;
};

// Whether `line` of callers.dat is a call: a date "mm-dd-yyyy" and a blank first.
bool is_kept_call(std::string_view line) {
  constexpr std::string_view kPattern = "99-99-9999 ";
  if (line.size() < kPattern.size()) return false;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const bool fits =
        kPattern[i] == '9' ? line[i] >= '0' && line[i] <= '9' : line[i] == kPattern[i];
    if (!fits) return false;
  }
  return true;
}

// The configuration's items after the 24th, callers.dat and the Last Callers
// bulletin, as the input chooses them.
LastCallers keep_last_callers(FuzzInput& in, MemoryFileSystem& files) {
  LastCallers last;
  if (!in.flag()) return last;
  // An empty item 26 needs an item 27 written as a number, or the text after
  // item 24 is notes.
  static const struct {
    const char* item;
    std::size_t count;
    const char* days = "";
  } kCounts[] = {{"10", 10}, {"3", 3}, {"1", 1}, {"", 10, "0"}, {"0", 10}, {"99", 99}};
  const auto& count = kCounts[in.below(std::size(kCounts))];
  files.add_file("board.cfg",
                 test_board::config_with_last_callers("DOOR.SYS", count.item) +
                     (*count.days ? test_board::lines({count.days}) : ""));
  last.kept = true;
  last.count = count.count;
  switch (in.below(4)) {
    case 0:
      break;
    case 1:
      files.add_file("callers.dat", in.long_text());
      break;
    default: {
      static const char* const kEnds[] = {"\r\n", "\r\n", "\n", "\r"};
      const char* end = kEnds[in.below(std::size(kEnds))];
      std::string callers;
      for (int lines = in.below(16); lines > 0; --lines) {
        if (in.below(4) != 0) {
          callers +=
              date_of(1990 + in.below(40), 1 + in.below(12), 1 + in.below(28)) + " ";
        }
        callers += in.text_of(kPrintable, 90) + end;
      }
      files.add_file("callers.dat", callers);
    }
  }
  if (in.flag()) files.add_file("CALLERS.TXT", "old last callers\r\n");
  if (in.flag()) files.add_file(replacement_path("callers.dat"), "unfinished");
  if (in.flag()) files.add_file(replacement_path("CALLERS.TXT"), "unfinished");
  return last;
}

// What was made to fail in a run.
struct Failures {
  std::set<std::string> unwritable;  // every write to these fails at once
  bool lock = false;                 // the lock could not be had
  bool stopped = false;              // the run was cut short
};

Failures inject(FuzzInput& in, MemoryFileSystem& files, const Caller& caller,
                const LastCallers& last) {
  std::vector<std::string> paths = {"lastcall.dat", "yestcall.dat", "date.dat",
                                    "TODAY.TXT", "YESTERDY.TXT"};
  if (auto node_file = caller.node_file()) paths.push_back(*node_file);
  if (last.kept) paths.insert(paths.end(), {"callers.dat", "CALLERS.TXT"});
  if (in.below(16) == 0) paths.push_back(in.flag() ? "DOOR.SYS" : "board.cfg");
  // Only an open for reading can find a file missing; the file system never
  // fails the other operations so, and never an open of a file that is there.
  static const Error kErrors[] = {
      {ErrorCode::kAccessDenied, "Permission denied"},
      {ErrorCode::kDiskFull, "No space left on device"},
      {ErrorCode::kIoError, "Input/output error"},
  };
  const Error kMissing{ErrorCode::kNotFound, "No such file or directory"};
  Failures failures;
  std::set<std::string> uncreatable;
  for (int count = in.below(4); count > 0; --count) {
    const std::string path = paths[in.below(int(paths.size()))];
    const Error error = kErrors[in.below(std::size(kErrors))];
    const int kind = in.below(6);
    if (std::getenv("ZORVA_FUZZ_TRACE") != nullptr) {
      static const char* const kKinds[] = {"open",  "read", "create",
                                           "write", "lock", "stop"};
      std::fprintf(stderr, "== fail %s %s: %s\n", kKinds[kind], path.c_str(),
                   error.message.c_str());
    }
    switch (kind) {
      case 0:
        // Only a file that is not there, and that the run does not make, can be
        // found missing.
        files.fail_open(path, in.flag() && !files.contents(path) &&
                                      path != "lastcall.dat" && path != "yestcall.dat"
                                  ? kMissing
                                  : error);
        break;
      case 1:
        files.fail_read(path, in.byte(), error);
        break;
      case 2:
        files.fail_create(path, error);
        uncreatable.insert(path);
        failures.unwritable.insert(path);
        break;
      case 3: {
        const std::size_t after = in.below(3) == 0 ? 0 : in.byte();
        files.fail_write(path, after, error);
        // A later failure of the writes takes the place of an earlier one.
        if (after == 0) {
          failures.unwritable.insert(path);
        } else if (!uncreatable.contains(path)) {
          failures.unwritable.erase(path);
        }
        break;
      }
      case 4:
        files.hold_lock();
        failures.lock = true;
        break;
      default:
        files.stop_after(in.byte() % 40);
        failures.stopped = true;
    }
  }
  return failures;
}

// What one run did.
struct Outcome {
  ExitStatus status;
  std::string out;
  std::string error;
  Files before;
  Files after;
  std::set<std::string> dates;  // the dates its clock showed
};

Outcome call(MemoryFileSystem& files, TickingClock& clock) {
  Outcome outcome{};
  outcome.before = snapshot(files);
  CaptureTerminal terminal;
  outcome.status = run({files, clock, terminal}, "board.cfg");
  outcome.out = terminal.out;
  outcome.error = terminal.error;
  outcome.after = snapshot(files);
  outcome.dates = clock.dates();
  return outcome;
}

bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string described(const Outcome& run) {
  return "exit " + std::to_string(static_cast<int>(run.status)) + ", stdout " +
         shown(run.out) + ", stderr " + shown(run.error);
}

// Standard error without the line that says the clock has gone back, which
// tells the sysop of no failure.
std::string failures_reported(const std::string& error) {
  constexpr std::string_view kClockBehind = "zorva: the clock reads ";
  std::string failures;
  for (std::size_t start = 0; start < error.size();) {
    const std::size_t end = std::min(error.find('\n', start), error.size());
    const std::string_view line = std::string_view(error).substr(start, end - start);
    if (!line.starts_with(kClockBehind)) failures.append(line).append("\n");
    start = end + 1;
  }
  return failures;
}

void check_exit_status(const Outcome& run) {
  const std::string what = described(run);
  switch (run.status) {
    case ExitStatus::kUsage:
      ZORVA_FUZZ_CHECK(run.out == test_board::kUsage, what);
      ZORVA_FUZZ_CHECK(std::count(run.error.begin(), run.error.end(), '\n') == 1, what);
      ZORVA_FUZZ_CHECK(run.after == run.before, "the usage rule changed files");
      break;
    case ExitStatus::kDone:
      ZORVA_FUZZ_CHECK(failures_reported(run.error).empty(), what);
      break;
    case ExitStatus::kStepFailed:
      ZORVA_FUZZ_CHECK(!failures_reported(run.error).empty(), what);
      break;
  }
}

// Every file the run replaces is as it was or whole; a file that could not be
// written at all is as it was; nothing else appears but unfinished files of a
// run cut short.
void check_files_whole(const Outcome& run, const Caller& caller,
                       const Failures& failures) {
  // Yesterday's bulletin and the Last Callers end without a pause.
  const auto unpaused = [](const std::string& f) {
    return f.starts_with("@CLS@\r\n") && f.ends_with("@X0B\r\n");
  };
  std::map<std::string, bool (*)(const std::string&)> whole = {
      {"TODAY.TXT",
       [](const std::string& f) {
         return f.starts_with("@CLS@\r\n") && f.ends_with("@X0B\r\n@PAUSE@\r\n");
       }},
      {"YESTERDY.TXT", unpaused},
      {"CALLERS.TXT", unpaused},
  };
  std::set<std::string> new_dates;
  for (const std::string& date : run.dates) new_dates.insert(date + "\r\n");
  const std::optional<std::string> node_file = caller.node_file();
  for (const auto& [path, contents] : run.after) {
    const std::optional<std::string> old = file_in(run.before, path);
    if (old == contents) continue;
    const std::string what = path + ": " + shown(old) + " became " + shown(contents);
    ZORVA_FUZZ_CHECK(!failures.unwritable.contains(path) || path == "lastcall.dat" ||
                         path == "yestcall.dat",
                     "a file that could not be written changed: " + what);
    if (whole.contains(path)) {
      ZORVA_FUZZ_CHECK(whole[path](contents), "torn: " + what);
    } else if (path == "date.dat") {
      ZORVA_FUZZ_CHECK(new_dates.contains(contents), "torn: " + what);
    } else if (node_file && path == *node_file) {
      ZORVA_FUZZ_CHECK(contents == caller.name + "\r\n" + caller.on + "\r\n127\r\n",
                       "torn: " + what);
    } else if (path.ends_with(".zorva-new")) {
      ZORVA_FUZZ_CHECK(failures.stopped, "left unfinished: " + what);
    } else if (path == "callers.dat") {
      // check_last_callers looks at it.
    } else {
      ZORVA_FUZZ_CHECK(path == "lastcall.dat" || path == "yestcall.dat",
                       "changed: " + what);
    }
  }
  for (const auto& [path, contents] : run.before) {
    if (run.after.contains(path)) continue;
    ZORVA_FUZZ_CHECK(path == "lastcall.dat" || path.ends_with(".zorva-new"),
                     "removed: " + path);
  }
  // A run that holds the lock removes what an earlier run left unfinished.
  if (!failures.stopped && !failures.lock && run.status != ExitStatus::kUsage) {
    for (const auto& [path, contents] : run.after) {
      ZORVA_FUZZ_CHECK(!path.ends_with(".zorva-new"), "left unfinished: " + path);
    }
  }
}

// Whether every line of `old_lines` is among `lines`; the last old line may have
// had the new line joined to it when the old log did not end with a line end.
// Where a line ends in LF, its rewrite with CR LF reads back joined to the next
// line (LF CR is data within a line): then each old line need only stand within
// some line.
bool all_kept(const std::vector<std::string>& old_lines,
              const std::vector<std::string>& lines) {
  const bool joined_lines = std::any_of(lines.begin(), lines.end(),
                                        [](auto& line) { return holds(line, "\n\r"); });
  std::multiset<std::string> left(lines.begin(), lines.end());
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    auto found = left.find(old_lines[i]);
    if (found != left.end()) {
      left.erase(found);
      continue;
    }
    const bool last = i + 1 == old_lines.size();
    const bool within = std::any_of(left.begin(), left.end(), [&](const auto& line) {
      return joined_lines ? holds(line, old_lines[i])
                          : last && line.starts_with(old_lines[i]);
    });
    if (!within) return false;
  }
  return true;
}

// Whether every line that `old_log` reads back as is still among `lines`. Bytes
// after an end-of-file mark are never read, but a CR among them decides whether
// the lines before it end at LF; either reading counts.
bool log_kept(const std::optional<std::string>& old_log,
              const std::vector<std::string>& lines) {
  const auto old_lines = read_lines(old_log);
  if (!old_lines || all_kept(*old_lines, lines)) return true;
  const std::size_t mark = old_log->find('\x1a');
  if (mark == std::string::npos) return false;
  const auto before_mark = read_lines(old_log->substr(0, mark));
  return before_mark && all_kept(*before_mark, lines);
}

// Yesterday's log changes only by becoming today's old log; today's old log
// keeps every line, in today's log or as yesterday's.
void check_logs(const Outcome& run) {
  const auto old_today = file_in(run.before, "lastcall.dat");
  const auto old_yesterday = file_in(run.before, "yestcall.dat");
  const auto today = file_in(run.after, "lastcall.dat");
  const auto yesterday = file_in(run.after, "yestcall.dat");
  ZORVA_FUZZ_CHECK(yesterday == old_yesterday || yesterday == old_today,
                   "yestcall.dat became " + shown(yesterday));
  if (yesterday != old_yesterday) {
    ZORVA_FUZZ_CHECK(holds(run.out, test_board::kCopying),
                     "yestcall.dat changed without a rollover");
  }
  if (!old_today || yesterday == old_today) return;
  const auto lines = read_lines(today);
  if (!lines) return;
  ZORVA_FUZZ_CHECK(
      log_kept(old_today, *lines),
      "today's log lost lines: " + shown(old_today) + " became " + shown(today));
}

// A call that a run listed, and that ended with exit status 0, is in today's log.
void check_listed(const Outcome& run, const Caller& caller) {
  if (run.status != ExitStatus::kDone || !holds(run.out, test_board::kAdding)) return;
  const auto today = file_in(run.after, "lastcall.dat");
  const auto lines = read_lines(today);
  ZORVA_FUZZ_CHECK(lines.has_value(), "today's log does not read back");
  std::string expected = caller.log_line();
  const bool found = std::any_of(lines->begin(), lines->end(), [&](std::string line) {
    if (line.size() < expected.size()) return false;
    line = line.substr(line.size() - expected.size());
    line.replace(44, 5, 5, ' ');
    return line == expected;
  });
  ZORVA_FUZZ_CHECK(found, "the listed call is not in today's log: " + shown(today) +
                              "; expected a line ending in " + shown(expected));
}

// `date`, "mm-dd-yyyy", as "yyyymmdd", which sorts as the days do; nothing when it
// is no date.
std::optional<std::string> sortable_day(const std::optional<std::string>& date) {
  if (!date || date->size() != 10 || (*date)[2] != '-' || (*date)[5] != '-')
    return std::nullopt;
  const std::string day = date->substr(6, 4) + date->substr(0, 2) + date->substr(3, 2);
  if (!std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::string month = day.substr(4, 2);
  const std::string of_month = day.substr(6, 2);
  if (month < "01" || month > "12" || of_month < "01" || of_month > "31")
    return std::nullopt;
  return day;
}

// Whether the clock read a day before the one recorded in date.dat all through
// the run: the clock went back.
bool clock_behind(const Outcome& run) {
  const auto recorded = sortable_day(first_item(file_in(run.before, "date.dat")));
  return recorded && !run.dates.empty() &&
         std::all_of(run.dates.begin(), run.dates.end(),
                     [&](auto& date) { return sortable_day(date) < recorded; });
}

// The dates of the board's day that a run may give its call: the day recorded in
// date.dat under a clock gone back, the clock's dates otherwise, and also when the
// run could not read date.dat, since it then cannot know the day recorded there.
std::set<std::string> board_dates(const Outcome& run) {
  if (clock_behind(run) && !holds(run.error, "cannot read the date of the last call"))
    return {*first_item(file_in(run.before, "date.dat"))};
  return run.dates;
}

// callers.dat is as it was, or holds the run's call and then the calls it held,
// as many as are kept; a run that listed its caller with exit status 0 put it
// there. A board that keeps no Last Callers bulletin has neither file changed.
void check_last_callers(const Outcome& run, const Caller& caller,
                        const LastCallers& last) {
  const auto old_callers = file_in(run.before, "callers.dat");
  const auto callers = file_in(run.after, "callers.dat");
  if (!last.kept) {
    ZORVA_FUZZ_CHECK(callers == old_callers && file_in(run.after, "CALLERS.TXT") ==
                                                   file_in(run.before, "CALLERS.TXT"),
                     "a board without the Last Callers had them written");
    return;
  }
  const bool listed =
      run.status == ExitStatus::kDone && holds(run.out, test_board::kAdding);
  const std::string what = shown(old_callers) + " became " + shown(callers);
  if (callers == old_callers) {
    ZORVA_FUZZ_CHECK(!listed, "a listed call was not kept: " + what);
    return;
  }
  ZORVA_FUZZ_CHECK(callers && callers->ends_with("\r\n"), "torn: " + what);
  const auto lines = read_lines(callers);
  ZORVA_FUZZ_CHECK(lines && !lines->empty(), "callers.dat does not read back: " + what);
  std::string first = lines->front();
  ZORVA_FUZZ_CHECK(first.size() > 11 &&
                       board_dates(run).contains(first.substr(0, 10)) &&
                       first[10] == ' ',
                   "the new call has no date of the board's day: " + what);
  first = first.substr(11);
  if (first.size() >= 49) first.replace(44, 5, 5, ' ');
  ZORVA_FUZZ_CHECK(first == caller.log_line(),
                   "the first call is not the run's: " + what + "; expected " +
                       shown(caller.log_line()));
  const auto old_lines = read_lines(old_callers);
  if (!old_lines) return;  // a line too long to hold, which is no call
  std::vector<std::string> old_calls;
  for (const std::string& line : *old_lines) {
    if (is_kept_call(line) && old_calls.size() + 1 < last.count)
      old_calls.push_back(line);
  }
  ZORVA_FUZZ_CHECK(
      std::vector<std::string>(lines->begin() + 1, lines->end()) == old_calls,
      "callers.dat lost or changed a call: " + what);
}

// The stored day changes only with a rollover, which is recorded first: only a
// run cut short in between leaves the new day without the rollover. A clock that
// reads a day before the one recorded starts no new day.
void check_day(const Outcome& run, const Failures& failures) {
  const auto old_day = first_item(file_in(run.before, "date.dat"));
  const auto day = first_item(file_in(run.after, "date.dat"));
  if (day != old_day && !failures.stopped) {
    ZORVA_FUZZ_CHECK(
        holds(run.out, test_board::kCopying),
        "the day changed without a rollover: " + shown(old_day) + " to " + shown(day));
  }
  if (clock_behind(run)) {
    ZORVA_FUZZ_CHECK(!holds(run.out, test_board::kCopying) && day == old_day,
                     "a clock gone back from " + *old_day + " started a new day");
  }
}

// Callers' text on standard output acts on no terminal.
void check_console(const Outcome& run) {
  const bool plain = std::all_of(run.out.begin(), run.out.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\n' || (byte >= 32 && byte != 127);
  });
  ZORVA_FUZZ_CHECK(plain, "a control byte on standard output: " + shown(run.out));
}

void check_locked_out(const Outcome& run, const Failures& failures) {
  if (!failures.lock || run.status == ExitStatus::kUsage) {
    return;
  }
  ZORVA_FUZZ_CHECK(run.after == run.before, "a run without the lock wrote files");
  ZORVA_FUZZ_CHECK(run.status == ExitStatus::kStepFailed, described(run));
}

// With ZORVA_FUZZ_TRACE set, what each run saw and did, for a person replaying
// an input.
void trace(const char* which, const Outcome& run) {
  if (std::getenv("ZORVA_FUZZ_TRACE") == nullptr) return;
  std::fprintf(stderr, "== %s run: %s\n", which, described(run).c_str());
  for (const auto& [path, contents] : run.before) {
    std::fprintf(stderr, "  before %s: %s\n", path.c_str(), shown(contents).c_str());
  }
  for (const auto& [path, contents] : run.after) {
    std::fprintf(stderr, "  after  %s: %s\n", path.c_str(), shown(contents).c_str());
  }
}

void check_run(const Outcome& run, const Caller& caller, const Failures& failures,
               const LastCallers& last) {
  check_exit_status(run);
  check_files_whole(run, caller, failures);
  check_logs(run);
  check_listed(run, caller);
  check_last_callers(run, caller, last);
  check_day(run, failures);
  check_console(run);
  check_locked_out(run, failures);
}

}  // namespace
}  // namespace zorva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva;
  using namespace zorva::fuzz;
  FuzzInput in(data, size);
  const LocalTime start{1980 + in.below(60), 1 + in.below(12), 1 + in.below(28),
                        in.below(24),        in.below(60),     in.below(60),
                        in.below(100)};
  const int step = in.below(3) == 2 ? 1 + in.byte() * 7 : 0;
  Caller caller = pick_caller(in);
  MemoryFileSystem files;
  fill_board(in, files, start, caller);
  const LastCallers last = keep_last_callers(in, files);
  const Failures failures = inject(in, files, caller, last);

  TickingClock first_clock(start, step);
  const Outcome first = call(files, first_clock);
  trace("first", first);
  check_run(first, caller, failures, last);

  // The next caller on the same node, on a healthy file system, the same day or
  // the next, perhaps after a power cut: what the first run reported survives it,
  // although the bulletins and the node's file may not.
  LocalTime later = first_clock.next();
  if (in.flag()) {
    later = local_time_of(instant_of(later) + std::chrono::days(1));
    later.hour = 12;
  }
  if (in.flag()) {
    files.power_cut();
    Outcome cut = first;
    cut.after = snapshot(files);
    trace("power cut after the first", cut);
    check_logs(cut);
    check_listed(cut, caller);
    const auto callers = file_in(cut.after, "callers.dat");
    ZORVA_FUZZ_CHECK(callers == file_in(first.before, "callers.dat") ||
                         callers == file_in(first.after, "callers.dat"),
                     "a power cut tore callers.dat: " + shown(callers));
  }
  files.restart();
  Caller next = caller;
  next.name = "NEXT CALLER";
  next.on = "23:59";
  next.com = "COM1:";
  next.sysop = "THE SYSOP";
  next.alias = "Owl";
  files.add_file("DOOR.SYS", next.door());
  TickingClock second_clock(later, 0);
  const Outcome second = call(files, second_clock);
  trace("second", second);
  check_run(second, next, {}, last);
  ZORVA_FUZZ_CHECK(second.status != ExitStatus::kUsage, described(second));
  ZORVA_FUZZ_CHECK(holds(second.out, test_board::adding(next.name)) ||
                       holds(second.out, test_board::duplicate(next.name)),
                   "the healthy run did not list its caller: " + described(second));
  for (const auto& [path, contents] : second.after) {
    ZORVA_FUZZ_CHECK(!path.ends_with(".zorva-new"), "left unfinished: " + path);
  }

  // Two runs of one day roll over at most once between them: every line of
  // today's log before the first is still in today's log or yesterday's.
  std::set<std::string> dates = first.dates;
  dates.insert(second.dates.begin(), second.dates.end());
  const auto old_today = file_in(first.before, "lastcall.dat");
  if (dates.size() > 1) return 0;
  auto lines = read_lines(file_in(second.after, "lastcall.dat"));
  const auto yesterday = read_lines(file_in(second.after, "yestcall.dat"));
  if (!lines || !yesterday) return 0;
  lines->insert(lines->end(), yesterday->begin(), yesterday->end());
  ZORVA_FUZZ_CHECK(log_kept(old_today, *lines),
                   "a second rollover of one day lost today's old log");
  return 0;
}
