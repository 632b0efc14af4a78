// What a run of zorva costs next to the least file work a run must do.
//
//   zorva_bench --zorva PATH --floor PATH [--dir DIR] [--quick] [--rounds N]
//               [--sizes N,N,...]
//
// For each size of the day's log (lines of today's calls in lastcall.dat) it times
// four runs of zorva on a board of that size: a listed call, a duplicate call
// (screened out), the first call of a new day (the log becomes yestcall.dat and
// yesterday's bulletin is written from all of it), and a listed call on the same
// log with Unix line ends (rewritten line by line with CR LF; only its memory is
// judged); and two on the same board configured with items 25 to 27, a "Last
// Callers" bulletin of 10 and 3,660 days kept in "history", which holds that many:
// a listed call and the first call of a new day (the day kept in history, the
// oldest removed). Beside them it times the floors of bench/floor.cc on the same
// board: the file work of a listed call, of a screened-out call, of the two calls
// on the board that keeps days, and the atomic copy of the log and of a bulletin of
// its size. A listed call on the plain board with item 28 at "ANS HTM" (today's
// bulletin's ANSI and HTML copies written beside it) is set against the same call
// without copies plus a floor that writes the same copy bytes, rendered once before
// the clock starts (less what starting that floor costs, timed too).
//
// Every run starts from a fresh copy of the same board, made before the clock
// starts, with the file system synced after it, so that no run pays for the
// writeback of earlier ones. Within a round each command runs once, and every
// other round runs them in the opposite order, so that machine noise falls on
// every command alike. The table gives medians, each case's ratio to its
// floor, and the peak memory of the zorva process alone: the child's own high-water
// mark from wait4(), which the floors' figures show to be free of the parent's.
//
// A full run says of each target whether it holds; --quick runs a few rounds on
// fewer sizes for CI and checks no target. The exit status is 0 unless a run
// failed or did not do what its case is for.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "zorva_bench: %s\n", message.c_str());
  std::exit(1);
}

void write_file(const fs::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) die("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string crlf_lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\r\n";
  return text;
}

// mm-dd-yyyy of today, or of the day before.
std::string date_text(bool yesterday) {
  time_t now = time(nullptr) - (yesterday ? 24 * 60 * 60 : 0);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

const char kCaller[] = "NEW CALLER";
const char kTimeOfCall[] = "14:02";

std::string door_file() {
  std::vector<std::string> door(52);
  const std::pair<int, std::string> used[] = {
      {1, "COM1:"},  {2, "38400"},      {4, "2"},
      {10, kCaller}, {11, "LAKESIDE"},  {15, "20"},
      {16, "127"},   {35, "THE SYSOP"}, {44, kTimeOfCall},
  };
  for (const auto& [number, text] : used) door[number - 1] = text;
  return crlf_lines(door);
}

const std::vector<std::string> kConfig = {
    "DOOR.SYS", "TODAY.TXT", "YESTERDY.TXT", "Y",        "Blue Fern",   "N",
    "Y",        "Y",         "TEST CALLER",  "NEW USER", "TEST CALLER", "",
    "Visitor",  "10",        "Member",       "20",       "Regular",     "30",
    "Trusted",  "50",        "Co-Sysop",     "100",      "Sysop",       "110"};

// Items 25 to 27 of the board that keeps days: the "Last Callers" bulletin, the 10
// it lists, the days kept in history.
constexpr int kDaysKept = 3660;
const std::vector<std::string> kKeepingItems = {"CALLERS.TXT", "10",
                                                std::to_string(kDaysKept)};

// callers.dat of the board that keeps days: ten calls of the day before.
std::string last_callers() {
  std::string text;
  for (int i = 1; i <= 10; ++i) {
    std::string name = "CALLER " + std::to_string(i);
    text += date_text(true) + " " + name + std::string(17 - name.size(), ' ') +
            "LAKESIDE            13:10  13:45  38400   98   1  Member\r\n";
  }
  return text;
}

// The names of the days kept in the history folder of that board: the kDaysKept
// days before yesterday, yyyymmdd.dat.
std::vector<std::string> kept_day_names() {
  time_t now = time(nullptr);
  tm noon{};
  localtime_r(&now, &noon);
  noon.tm_hour = 12;
  std::vector<std::string> names;
  for (int back = 2; back < kDaysKept + 2; ++back) {
    tm day = noon;
    day.tm_mday -= back;
    time_t instant = mktime(&day);
    localtime_r(&instant, &day);
    char name[16];
    strftime(name, sizeof name, "%Y%m%d.dat", &day);
    names.emplace_back(name);
  }
  return names;
}

// A log of `lines` earlier calls of today, newest first, written in blocks, each
// line ended by `line_end`.
void write_log(const fs::path& path, long lines, std::string_view line_end) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  for (long i = lines; i > 0; --i) {
    std::string name = "CALLER " + std::to_string(i);
    block += name;
    block.append(17 - name.size(), ' ');
    block += "LAKESIDE            13:10  13:45  38400   98   1  Member";
    block += line_end;
    if (block.size() >= 65536) {
      out << block;
      block.clear();
    }
  }
  out << block;
  if (!out) die("cannot write " + path.string());
}

enum class Case {
  kListed,
  kDuplicate,
  kNewDay,
  kListedUnix,
  kListedKept,
  kNewDayKept,
  kFloorListed,
  kFloorScreened,
  kFloorCopy,
  kFloorListedKept,
  kFloorNewDayKept,
  kListedCopies,
  kFloorCopies,
  kFloorStart
};

const Case kZorvaCases[] = {Case::kListed,      Case::kDuplicate,  Case::kNewDay,
                            Case::kListedUnix,  Case::kListedKept, Case::kNewDayKept,
                            Case::kListedCopies};

const Case kCases[] = {
    Case::kListed,          Case::kDuplicate,       Case::kNewDay,
    Case::kListedUnix,      Case::kListedKept,      Case::kNewDayKept,
    Case::kFloorListed,     Case::kFloorScreened,   Case::kFloorCopy,
    Case::kFloorListedKept, Case::kFloorNewDayKept, Case::kListedCopies,
    Case::kFloorCopies,     Case::kFloorStart};

// Item 28 of the board with copies: both copies of each bulletin.
const std::vector<std::string> kCopyItems = {"", "", "", "ANS HTM"};

// Whether case `c` runs on a board whose today's bulletin has copies beside it.
bool has_copies(Case c) { return c == Case::kListedCopies || c == Case::kFloorCopies; }

bool is_zorva(Case c) {
  return std::find(std::begin(kZorvaCases), std::end(kZorvaCases), c) !=
         std::end(kZorvaCases);
}

// Whether case `c` runs on the board that keeps days.
bool keeps_days(Case c) {
  return c == Case::kListedKept || c == Case::kNewDayKept ||
         c == Case::kFloorListedKept || c == Case::kFloorNewDayKept;
}

bool is_new_day(Case c) {
  return c == Case::kNewDay || c == Case::kNewDayKept || c == Case::kFloorNewDayKept;
}

// One board size: the master copy that every run's board is made from.
struct Master {
  fs::path dir;
  long lines;
};

Master make_master(const fs::path& top, long lines) {
  Master master{top / ("master-" + std::to_string(lines)), lines};
  fs::remove_all(master.dir);
  fs::create_directories(master.dir);
  write_log(master.dir / "lastcall.dat", lines, "\r\n");
  write_log(master.dir / "lastcall-unix.dat", lines, "\n");
  // Yesterday's and today's bulletins as the board has them, as long as the log.
  fs::copy_file(master.dir / "lastcall.dat", master.dir / "bulletin");
  return master;
}

// The names in `folder`, in byte order.
std::vector<std::string> sorted_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes `folder` the history folder of the board that keeps days, holding the
// files `names`, empty: what a run added goes, what it removed comes back.
void restore_history(const fs::path& folder, const std::vector<std::string>& names) {
  fs::create_directories(folder);
  const std::vector<std::string> there = sorted_names(folder);
  for (const std::string& name : there) {
    if (!std::binary_search(names.begin(), names.end(), name))
      fs::remove(folder / name);
  }
  for (const std::string& name : names) {
    if (!std::binary_search(there.begin(), there.end(), name))
      write_file(folder / name, "");
  }
}

// Makes `work` the board that case `c` starts from. `kept_names` are the days
// in the history folder of the board that keeps days, in byte order.
void prepare(const Master& master, const fs::path& work, Case c,
             const std::vector<std::string>& kept_names) {
  // The history folder is mended rather than made anew: 3,660 files each time
  // would cost more than the runs.
  fs::create_directories(work);
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.path().filename() != "history") fs::remove_all(entry.path());
  }
  if (keeps_days(c)) {
    restore_history(work / "history", kept_names);
  } else {
    fs::remove_all(work / "history");
  }
  std::vector<std::string> config = kConfig;
  if (keeps_days(c)) {
    config.insert(config.end(), kKeepingItems.begin(), kKeepingItems.end());
    write_file(work / "callers.dat", last_callers());
    write_file(work / "CALLERS.TXT", std::string(1900, 'x'));
  }
  if (c == Case::kListedCopies) {
    config.insert(config.end(), kCopyItems.begin(), kCopyItems.end());
  }
  if (has_copies(c)) {
    fs::create_hard_link(master.dir / "bulletin", work / "TODAY.ANS");
    fs::create_hard_link(master.dir / "bulletin", work / "TODAY.HTM");
  }
  if (c == Case::kFloorCopies) {
    for (const char* rendered : {"rendered.ANS", "rendered.HTM"}) {
      if (!fs::exists(master.dir / rendered)) die("no copy rendered for the floor");
      fs::create_hard_link(master.dir / rendered, work / rendered);
    }
  }
  write_file(work / "zorva.cfg", crlf_lines(config));
  write_file(work / "DOOR.SYS", door_file());
  write_file(work / "date.dat", crlf_lines({date_text(is_new_day(c))}));
  write_file(work / "last2.dat", c == Case::kDuplicate
                                     ? crlf_lines({kCaller, kTimeOfCall, "127"})
                                     : crlf_lines({"EARLIER CALLER", "13:10", "98"}));
  // The log is written in place: a copy. The bulletins are only ever replaced.
  fs::copy_file(
      master.dir / (c == Case::kListedUnix ? "lastcall-unix.dat" : "lastcall.dat"),
      work / "lastcall.dat");
  fs::create_hard_link(master.dir / "bulletin", work / "TODAY.TXT");
  fs::create_hard_link(master.dir / "bulletin", work / "YESTERDY.TXT");
  // On a board the log has long been on the disk: a run that syncs it must not
  // pay for writing out this copy. Nor may a run pay for what the runs before it
  // left the disk to write (their bulletins, the boards just removed): the whole
  // file system is synced before the clock starts.
  int fd = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || syncfs(fd) != 0) die("cannot sync " + work.string());
  close(fd);
}

struct Cost {
  double milliseconds;
  long peak_kib;
};

// Runs `argv` in `work` with its standard output in `out_path`; fails unless it
// ends with exit status 0.
Cost run_once(const std::vector<std::string>& argv, const fs::path& work,
              const fs::path& out_path) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (chdir(work.c_str()) != 0 || out < 0 || dup2(out, 1) < 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) die("cannot run " + argv[0]);
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    die(argv[0] + " " + argv.back() + " failed in " + work.string() + " (status " +
        std::to_string(status) + ")");
  }
  return {std::chrono::duration<double, std::milli>(elapsed).count(), usage.ru_maxrss};
}

struct Options {
  std::string zorva;
  std::string floor;
  fs::path dir;
  bool quick = false;
  std::optional<int> rounds;
  std::vector<long> sizes = {50, 1000, 10000, 100000, 1000000};
};

// Whether the binary at `path` calls fdatasync: its floors then sync as it does.
bool syncs(const std::string& path) {
  return read_file(path).find("fdatasync") != std::string::npos;
}

std::vector<std::string> command(const Options& options, Case c, bool sync) {
  const char* floor_sync = sync ? "sync" : "nosync";
  switch (c) {
    case Case::kFloorListed:
      return {options.floor, "listed", floor_sync};
    case Case::kFloorScreened:
      return {options.floor, "screened", floor_sync};
    case Case::kFloorCopy:
      return {options.floor, "copy", floor_sync};
    case Case::kFloorListedKept:
      return {options.floor, "listed-kept", floor_sync};
    case Case::kFloorNewDayKept:
      return {options.floor, "new-day-kept", floor_sync};
    case Case::kFloorCopies:
      return {options.floor, "copies", floor_sync};
    case Case::kFloorStart:
      return {options.floor, "start", floor_sync};
    default:
      return {options.zorva, "zorva.cfg"};
  }
}

// What the standard output of case `c` must hold, for a zorva case.
const char* expected_output(Case c) {
  switch (c) {
    case Case::kListed:
    case Case::kListedUnix:
    case Case::kListedKept:
    case Case::kListedCopies:
      return "Adding data for NEW CALLER";
    case Case::kDuplicate:
      return "Duplicate.";
    case Case::kNewDay:
    case Case::kNewDayKept:
      return "Outputting bulletin for Who Called Yesterday?";
    default:
      return "";
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

struct Measured {
  double median_ms[std::size(kCases)];
  long peak_kib[std::size(kCases)];
};

// Whether the history folder `folder` holds `names` less the oldest and
// yesterday's day, as the first call of a new day leaves it.
bool kept_yesterday(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<std::string> wanted(names.begin() + 1, names.end());
  std::string yesterday = date_text(true);  // mm-dd-yyyy
  wanted.push_back(yesterday.substr(6, 4) + yesterday.substr(0, 2) +
                   yesterday.substr(3, 2) + ".dat");
  return sorted_names(folder) == wanted;
}

Measured measure(const Options& options, const Master& master, int rounds, bool sync,
                 const std::vector<std::string>& kept_names) {
  std::vector<double> times[std::size(kCases)];
  Measured result{};
  const fs::path work = options.dir / "board";
  // Each zorva case does what it is for, in a run before the timed ones.
  const fs::path out = options.dir / "stdout";
  for (Case c : kCases) {
    if (!is_zorva(c)) continue;
    prepare(master, work, c, kept_names);
    run_once(command(options, c, sync), work, out);
    if (read_file(out).find(expected_output(c)) == std::string::npos) {
      die("zorva did not show \"" + std::string(expected_output(c)) +
          "\" on a board of " + std::to_string(master.lines) + " lines");
    }
    if (c == Case::kNewDayKept && !kept_yesterday(work / "history", kept_names))
      die("zorva's first call of a new day did not keep the day and remove the oldest");
    // The copies it wrote are the bytes that the copies' floor writes.
    if (c == Case::kListedCopies) {
      for (const char* form : {"ANS", "HTM"}) {
        const fs::path copy = work / (std::string("TODAY.") + form);
        if (read_file(copy) == read_file(master.dir / "bulletin"))
          die("zorva did not write " + copy.filename().string());
        fs::remove(master.dir / (std::string("rendered.") + form));
        fs::copy_file(copy, master.dir / (std::string("rendered.") + form));
      }
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
      std::size_t i = round % 2 == 0 ? k : std::size(kCases) - 1 - k;
      Case c = kCases[i];
      prepare(master, work, c, kept_names);
      Cost cost = run_once(command(options, c, sync), work, "/dev/null");
      times[i].push_back(cost.milliseconds);
      result.peak_kib[i] = std::max(result.peak_kib[i], cost.peak_kib);
    }
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    result.median_ms[i] = median(times[i]);
  return result;
}

constexpr double kTimeTarget = 1.15;
constexpr long kMemoryTargetKib = 4096;
constexpr long kLongLog = 100000;

std::size_t index_of(Case c) {
  return static_cast<std::size_t>(std::find(std::begin(kCases), std::end(kCases), c) -
                                  std::begin(kCases));
}

// Prints the row of the listed call with copies, set against the listed call
// without them plus the copies' floor less its start; says whether it holds.
bool copies_row(const Options& options, long lines, const Measured& m) {
  const double base = m.median_ms[index_of(Case::kListed)] +
                      m.median_ms[index_of(Case::kFloorCopies)] -
                      m.median_ms[index_of(Case::kFloorStart)];
  const double ratio = m.median_ms[index_of(Case::kListedCopies)] / base;
  std::string target = "-";
  bool holds = true;
  if (!options.quick) {
    holds = ratio <= kTimeTarget;
    target = holds ? "holds" : "missed";
  }
  std::printf("| %-13s | %9ld | %8.3f | %8ld | %-14s | %8.3f | %8ld | %5.2f | %-6s |\n",
              "with copies", lines, m.median_ms[index_of(Case::kListedCopies)],
              m.peak_kib[index_of(Case::kListedCopies)], "listed+copies", base,
              m.peak_kib[index_of(Case::kFloorCopies)], ratio, target.c_str());
  return holds;
}

// Prints one row of the table, and says whether its target holds when it has one.
bool row(const Options& options, const char* name, long lines, const Measured& m,
         Case c, const char* floor_name, Case floor, bool has_target) {
  double ratio = m.median_ms[index_of(c)] / m.median_ms[index_of(floor)];
  std::string target = "-";
  bool holds = true;
  if (has_target && !options.quick) {
    holds = ratio <= kTimeTarget;
    target = holds ? "holds" : "missed";
  }
  std::printf("| %-13s | %9ld | %8.3f | %8ld | %-14s | %8.3f | %8ld | %5.2f | %-6s |\n",
              name, lines, m.median_ms[index_of(c)], m.peak_kib[index_of(c)],
              floor_name, m.median_ms[index_of(floor)], m.peak_kib[index_of(floor)],
              ratio, target.c_str());
  return holds;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) die("no value after " + std::string(arg));
      return argv[++i];
    };
    if (arg == "--zorva") {
      options.zorva = fs::absolute(value()).string();
    } else if (arg == "--floor") {
      options.floor = fs::absolute(value()).string();
    } else if (arg == "--dir") {
      options.dir = fs::absolute(value());
    } else if (arg == "--quick") {
      options.quick = true;
      options.sizes = {50, 1000, 100000};
    } else if (arg == "--rounds") {
      options.rounds = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--sizes") {
      options.sizes.clear();
      std::string list = value();
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = std::min(list.find(',', start), list.size());
        options.sizes.push_back(std::atol(list.substr(start, comma - start).c_str()));
        start = comma + 1;
      }
    } else {
      die("unknown argument " + std::string(arg));
    }
  }
  if (options.zorva.empty() || options.floor.empty()) {
    die("usage: zorva_bench --zorva PATH --floor PATH [--dir DIR] [--quick] "
        "[--rounds N] [--sizes N,N,...]");
  }
  if (options.dir.empty()) options.dir = fs::temp_directory_path() / "zorva-bench";
  return options;
}

// Rounds for a board of `lines`: fewer for the longest logs, whose runs are long
// enough to vary little.
int rounds_for(const Options& options, long lines) {
  if (options.rounds) return *options.rounds;
  if (options.quick) return 3;
  // A short call's median wants many rounds: a run of a millisecond or two meets
  // the machine's noise in full, and 31 rounds left it a few hundredths astray.
  if (lines >= 1000000) return 9;
  if (lines >= 100000) return 21;
  return 101;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  fs::create_directories(options.dir);
  const bool sync = syncs(options.zorva);
  std::printf("zorva: %s\nfloors: %s (%s)\nboards in %s\n\n", options.zorva.c_str(),
              options.floor.c_str(),
              sync ? "syncing as zorva does" : "no syncs, as zorva",
              options.dir.string().c_str());
  std::printf(
      "| case          |     lines | zorva ms | peak KiB | floor          | floor ms | "
      "peak KiB | ratio | target |\n");
  std::printf(
      "|---------------|----------:|---------:|---------:|----------------|---------:|"
      "---------:|------:|--------|\n");
  bool all_hold = true;
  std::optional<long> longest_peak;
  long kept_peak = 0;
  std::vector<std::string> kept_names = kept_day_names();
  std::sort(kept_names.begin(), kept_names.end());
  for (long lines : options.sizes) {
    Master master = make_master(options.dir, lines);
    Measured m = measure(options, master, rounds_for(options, lines), sync, kept_names);
    const bool long_log = lines >= kLongLog;
    all_hold &= row(options, "listed", lines, m, Case::kListed, "listed call",
                    Case::kFloorListed, true);
    if (long_log) {
      all_hold &= row(options, "listed", lines, m, Case::kListed, "atomic copy",
                      Case::kFloorCopy, true);
    }
    all_hold &= row(options, "duplicate", lines, m, Case::kDuplicate, "screened call",
                    Case::kFloorScreened, true);
    all_hold &= row(options, "new day", lines, m, Case::kNewDay, "atomic copy",
                    Case::kFloorCopy, long_log);
    // No floor does what the rewrite of a log with Unix line ends does: its row
    // is set beside the atomic copy, and judged for its memory alone.
    row(options, "listed LF", lines, m, Case::kListedUnix, "atomic copy",
        Case::kFloorCopy, false);
    all_hold &= row(options, "listed, kept", lines, m, Case::kListedKept,
                    "listed, kept", Case::kFloorListedKept, true);
    all_hold &= row(options, "new day, kept", lines, m, Case::kNewDayKept,
                    "new day, kept", Case::kFloorNewDayKept, true);
    all_hold &= copies_row(options, lines, m);
    for (Case c : {Case::kListedKept, Case::kNewDayKept})
      kept_peak = std::max(kept_peak, m.peak_kib[index_of(c)]);
    if (lines >= 1000000) {
      long peak = 0;
      for (Case c : kZorvaCases) peak = std::max(peak, m.peak_kib[index_of(c)]);
      longest_peak = peak;
    }
    fs::remove_all(master.dir);
  }
  fs::remove_all(options.dir / "board");
  std::printf(
      "\nratio: zorva's median over its floor's median; target: at most %.2f.\n",
      kTimeTarget);
  if (options.quick) {
    std::printf("quick mode: a few rounds, targets not checked.\n");
  } else {
    if (longest_peak) {
      bool holds = *longest_peak <= kMemoryTargetKib;
      all_hold &= holds;
      std::printf(
          "peak memory at 1,000,000 lines: %ld KiB, target at most %ld KiB: %s\n",
          *longest_peak, kMemoryTargetKib, holds ? "holds" : "missed");
    }
    const bool kept_holds = kept_peak <= kMemoryTargetKib;
    all_hold &= kept_holds;
    std::printf(
        "peak memory with %d days kept, at any size: %ld KiB, target at most %ld KiB: "
        "%s\n",
        kDaysKept, kept_peak, kMemoryTargetKib, kept_holds ? "holds" : "missed");
    std::printf("%s\n", all_hold ? "every target holds" : "some targets are missed");
  }
  return 0;
}
