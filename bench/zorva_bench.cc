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
// floor, and each process's peak memory, its own high-water mark from wait4().
// Every run is started by a small launcher forked before the benchmark holds
// anything: the mark of a child forked from the benchmark itself and then exec'd
// would be the benchmark's whenever that is the larger (see Launcher).
//
// A full run says of each target whether it holds; --quick runs a few rounds on
// fewer sizes for CI and checks no target. The exit status is 0 unless a run
// failed or did not do what its case is for.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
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
  kFloorNewDay,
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
    Case::kListed,       Case::kDuplicate,       Case::kNewDay,
    Case::kListedUnix,   Case::kListedKept,      Case::kNewDayKept,
    Case::kFloorListed,  Case::kFloorScreened,   Case::kFloorCopy,
    Case::kFloorNewDay,  Case::kFloorListedKept, Case::kFloorNewDayKept,
    Case::kListedCopies, Case::kFloorCopies,     Case::kFloorStart};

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
  return c == Case::kNewDay || c == Case::kNewDayKept || c == Case::kFloorNewDay ||
         c == Case::kFloorNewDayKept;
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
  double cpu_milliseconds;  // user and system time of the process
  long peak_kib;
};

double cpu_ms(const rusage& usage) {
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Every measured run is started by the launcher, a small process forked at the
// very start of main, before the benchmark holds anything. The high-water mark
// that wait4() gives of a child that forks and then execs is the larger of the
// program's own and that of the forked copy before the exec: a copy of the
// benchmark itself, whose boards, logs and names would then stand in every peak.
// A copy of the launcher is smaller than any program's own start, so each peak is
// the program's alone. The launcher measures a copy of itself once, outside every
// run, taken as far as a run's copy goes before its exec, and the table says that
// mark: no peak below it can be told from it.
//
// The benchmark sends the launcher each run, and the launcher sends back what
// wait4() said of it, the copy's mark and the wall time from just before the fork
// to just after the wait.
struct Launcher {
  pid_t pid = -1;
  int to = -1;    // the runs, to the launcher
  int from = -1;  // their outcomes, from it
};

Launcher launcher;

// What the launcher sends back of a run.
struct Outcome {
  int status;  // as wait4() gave it; -1: the run could not be started or waited
  double milliseconds;
  rusage usage;
  long copy_kib;  // a copy of the launcher's high-water mark, before an exec
};

// The copy's mark, as the launcher last sent it.
long copy_kib = 0;

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// False at the end of the pipe or on an error, with nothing or part read.
bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The high-water mark, in KiB, of a copy of the launcher that does what a run's
// copy does before its exec: the larger of getrusage()'s and the VmHWM of
// /proc/self/status, which the kernel may count more exactly. 0 if none is read.
long copy_mark() {
  void* shared = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 0;
  auto* mark = static_cast<volatile long*>(shared);
  *mark = 0;
  pid_t pid = fork();
  if (pid == 0) {
    int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (chdir("/") != 0 || out < 0 || dup2(out, 1) < 0) _exit(126);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    long kib = usage.ru_maxrss;
    char status[4096];
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ssize_t n = fd < 0 ? -1 : read(fd, status, sizeof status - 1);
    if (n > 0) {
      status[n] = '\0';
      if (const char* hwm = std::strstr(status, "VmHWM:"))
        kib = std::max(kib, std::atol(hwm + 6));
    }
    *mark = kib;
    _exit(0);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  const long kib = *mark;
  munmap(shared, sizeof(long));
  return kib;
}

// The launcher's loop, until the benchmark closes its end: each run comes as its
// length and then its folder, its output's path and its arguments, each ended by
// a NUL. Nothing here grows with the boards: a run's few hundred bytes.
[[noreturn]] void serve(int from, int to) {
  std::vector<char> request;
  std::vector<char*> fields, args;
  request.reserve(4096);
  fields.reserve(64);
  args.reserve(64);
  const long copy = copy_mark();
  std::uint32_t size = 0;
  while (read_all(from, &size, sizeof size)) {
    request.assign(size + 1, '\0');  // the last field ended even if it came unended
    if (!read_all(from, request.data(), size)) break;
    fields.clear();
    for (std::size_t at = 0; at < size; at += std::strlen(&request[at]) + 1)
      fields.push_back(&request[at]);
    Outcome outcome{};
    outcome.status = -1;
    if (fields.size() >= 3) {
      args.assign(fields.begin() + 2, fields.end());
      args.push_back(nullptr);
      auto start = std::chrono::steady_clock::now();
      pid_t pid = fork();
      if (pid == 0) {
        int out = open(fields[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (chdir(fields[0]) != 0 || out < 0 || dup2(out, 1) < 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
      }
      int status = 0;
      if (pid > 0 && wait4(pid, &status, 0, &outcome.usage) == pid) {
        auto elapsed = std::chrono::steady_clock::now() - start;
        outcome.status = status;
        outcome.milliseconds =
            std::chrono::duration<double, std::milli>(elapsed).count();
      }
    }
    outcome.copy_kib = copy;
    if (!write_all(to, &outcome, sizeof outcome)) break;
  }
  _exit(0);
}

// Forks the launcher. Called first thing, while the benchmark is as small as the
// launcher is to stay, and before anything is written to standard output.
void start_launcher() {
  int runs[2], outcomes[2];
  if (pipe2(runs, O_CLOEXEC) != 0 || pipe2(outcomes, O_CLOEXEC) != 0)
    die("cannot make the launcher's pipes");
  pid_t pid = fork();
  if (pid < 0) die("cannot start the launcher");
  if (pid == 0) {
    close(runs[1]);
    close(outcomes[0]);
    serve(runs[0], outcomes[1]);
  }
  close(runs[0]);
  close(outcomes[1]);
  launcher = {pid, runs[1], outcomes[0]};
}

// Closes the launcher's pipe, which ends it, and waits for it.
void stop_launcher() {
  close(launcher.to);
  int status = 0;
  waitpid(launcher.pid, &status, 0);
  close(launcher.from);
}

// Runs `argv` in `work` with its standard output in `out_path`; fails unless it
// ends with exit status 0. With `trace`, the run is under `strace -f -c`, whose
// summary goes to `trace`.
Cost run_once(const std::vector<std::string>& argv, const fs::path& work,
              const fs::path& out_path, const fs::path& trace = {}) {
  std::vector<std::string> full;
  if (!trace.empty()) full = {"strace", "-f", "-c", "-o", trace.string(), "--"};
  full.insert(full.end(), argv.begin(), argv.end());
  std::string request = work.string() + '\0' + out_path.string() + '\0';
  for (const auto& arg : full) request += arg + '\0';
  const auto size = static_cast<std::uint32_t>(request.size());
  std::fflush(nullptr);  // the table so far before anything a failing run says
  Outcome outcome{};
  if (!write_all(launcher.to, &size, sizeof size) ||
      !write_all(launcher.to, request.data(), request.size()) ||
      !read_all(launcher.from, &outcome, sizeof outcome)) {
    die("the launcher is gone");
  }
  if (outcome.status < 0) die("cannot run " + argv[0]);
  const int status = outcome.status;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    die(full[0] + " " + argv.back() + " failed in " + work.string() + " (status " +
        std::to_string(status) + ")");
  }
  copy_kib = outcome.copy_kib;
  return {outcome.milliseconds, cpu_ms(outcome.usage), outcome.usage.ru_maxrss};
}

// The system calls of one run, from the summary of `strace -c`: all of them, and
// the syncs among them (fsync, fdatasync, syncfs).
struct Calls {
  long total = 0;
  long syncs = 0;
};

Calls read_calls(const fs::path& trace) {
  std::ifstream in(trace);
  Calls calls;
  std::string line;
  while (std::getline(in, line)) {
    // "% time seconds usecs/call calls [errors] syscall", numbers first.
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < line.size();) {
      std::size_t start = line.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      std::size_t end = std::min(line.find(' ', start), line.size());
      fields.push_back(line.substr(start, end - start));
      at = end;
    }
    if (fields.size() < 5 || !std::isdigit(static_cast<unsigned char>(fields[3][0])))
      continue;
    const std::string& name = fields.back();
    long count = std::atol(fields[3].c_str());
    if (name == "total") {
      calls.total = count;
    } else if (name == "fsync" || name == "fdatasync" || name == "syncfs") {
      calls.syncs += count;
    }
  }
  if (calls.total == 0) die("no system calls in " + trace.string());
  return calls;
}

struct Options {
  std::string zorva;
  std::string floor;
  fs::path dir;
  bool quick = false;
  std::optional<int> rounds;
  std::vector<long> sizes = {50, 1000, 10000, 100000, 1000000};
  bool count = true;  // strace is there: count system calls on the smallest board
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
    case Case::kFloorNewDay:
      return {options.floor, "new-day", floor_sync};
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
  double median_cpu_ms[std::size(kCases)];
  long peak_kib[std::size(kCases)];
  std::optional<Calls> calls[std::size(kCases)];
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
                 const std::vector<std::string>& kept_names, bool count) {
  std::vector<double> times[std::size(kCases)];
  std::vector<double> cpu_times[std::size(kCases)];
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
  // The system calls of every case, once each: a count is the same run after run.
  // Each summary stays in the benchmark's folder, calls-CASE.txt, to be read.
  for (std::size_t i = 0; count && i < std::size(kCases); ++i) {
    prepare(master, work, kCases[i], kept_names);
    const fs::path trace = options.dir / ("calls-" + std::to_string(i) + ".txt");
    run_once(command(options, kCases[i], sync), work, "/dev/null", trace);
    result.calls[i] = read_calls(trace);
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
      std::size_t i = round % 2 == 0 ? k : std::size(kCases) - 1 - k;
      Case c = kCases[i];
      prepare(master, work, c, kept_names);
      Cost cost = run_once(command(options, c, sync), work, "/dev/null");
      times[i].push_back(cost.milliseconds);
      cpu_times[i].push_back(cost.cpu_milliseconds);
      result.peak_kib[i] = std::max(result.peak_kib[i], cost.peak_kib);
    }
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    result.median_ms[i] = median(times[i]);
    result.median_cpu_ms[i] = median(cpu_times[i]);
  }
  return result;
}

// The wall-time targets: the short calls against floors that do their durable
// work, and what a long log or the board that keeps days comes to.
constexpr double kTimeTarget = 1.10;
constexpr double kLongTimeTarget = 1.15;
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
  const double cpu_base = m.median_cpu_ms[index_of(Case::kListed)] +
                          m.median_cpu_ms[index_of(Case::kFloorCopies)] -
                          m.median_cpu_ms[index_of(Case::kFloorStart)];
  const std::size_t i = index_of(Case::kListedCopies);
  const double ratio = m.median_ms[i] / base;
  const double cpu_ratio = m.median_cpu_ms[i] / cpu_base;
  std::string target = "-";
  bool holds = true;
  if (!options.quick) {
    holds = ratio <= kLongTimeTarget;
    target = holds ? "holds" : "missed";
  }
  std::printf(
      "| %-13s | %9ld | %8.3f | %6.3f | %8ld | %-14s | %8.3f | %6.3f | %8ld | %5.2f | "
      "%5.2f | %-6s |\n",
      "with copies", lines, m.median_ms[i], m.median_cpu_ms[i], m.peak_kib[i],
      "listed+copies", base, cpu_base, m.peak_kib[index_of(Case::kFloorCopies)], ratio,
      cpu_ratio, target.c_str());
  return holds;
}

// Prints one row of the table, and says whether its target holds when it has one
// (`target` 0: none). The CPU-time ratio stands beside the wall-time one, which
// it steadies on a shared machine; only the wall time is judged.
bool row(const Options& options, const char* name, long lines, const Measured& m,
         Case c, const char* floor_name, Case floor, double target) {
  const std::size_t i = index_of(c), f = index_of(floor);
  double ratio = m.median_ms[i] / m.median_ms[f];
  double cpu_ratio = m.median_cpu_ms[i] / m.median_cpu_ms[f];
  std::string verdict = "-";
  bool holds = true;
  if (target > 0 && !options.quick) {
    holds = ratio <= target;
    verdict = holds ? "holds" : "missed";
  }
  std::printf(
      "| %-13s | %9ld | %8.3f | %6.3f | %8ld | %-14s | %8.3f | %6.3f | %8ld | %5.2f | "
      "%5.2f | %-6s |\n",
      name, lines, m.median_ms[i], m.median_cpu_ms[i], m.peak_kib[i], floor_name,
      m.median_ms[f], m.median_cpu_ms[f], m.peak_kib[f], ratio, cpu_ratio,
      verdict.c_str());
  return holds;
}

// Prints one row of the system-call table: zorva's calls and syncs beside its
// floor's, and whether zorva keeps within `most` calls (0: no target) and makes
// the syncs its floor makes.
bool calls_row(const Options& options, const char* name, long lines, const Measured& m,
               Case c, const char* floor_name, Case floor, long most) {
  const Calls& zorva = *m.calls[index_of(c)];
  const Calls& least = *m.calls[index_of(floor)];
  std::string verdict = "-";
  bool holds = true;
  if (most > 0 && !options.quick) {
    holds = zorva.total <= most && zorva.syncs == least.syncs;
    verdict = holds ? "holds" : "missed";
  }
  std::string most_text = most > 0 ? std::to_string(most) : "-";
  std::printf("| %-13s | %9ld | %11ld | %5ld | %-14s | %11ld | %5ld | %6s | %-6s |\n",
              name, lines, zorva.total, zorva.syncs, floor_name, least.total,
              least.syncs, most_text.c_str(), verdict.c_str());
  return holds;
}

// Whether `strace` can be run: the system-call counts need it.
bool have_strace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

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
    } else if (arg == "--no-counts") {
      options.count = false;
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
        "[--rounds N] [--sizes N,N,...] [--no-counts]");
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
  start_launcher();
  Options options = parse(argc, argv);
  fs::create_directories(options.dir);
  const bool sync = syncs(options.zorva);
  std::printf("zorva: %s\nfloors: %s (%s)\nboards in %s\n\n", options.zorva.c_str(),
              options.floor.c_str(),
              sync ? "syncing as zorva does" : "no syncs, as zorva",
              options.dir.string().c_str());
  std::printf(
      "| case          |     lines | zorva ms | cpu ms | peak KiB | floor          | "
      "floor ms | cpu ms | peak KiB | ratio |   cpu | target |\n");
  std::printf(
      "|---------------|----------:|---------:|-------:|---------:|----------------|"
      "---------:|-------:|---------:|------:|------:|--------|\n");
  bool all_hold = true;
  std::optional<long> longest_peak;
  long kept_peak = 0;
  std::vector<std::string> kept_names = kept_day_names();
  std::sort(kept_names.begin(), kept_names.end());
  // The system calls are counted on the smallest board: they are what a run costs
  // over the bytes it reads and writes, the same however long the log.
  const long counted = *std::min_element(options.sizes.begin(), options.sizes.end());
  bool count = options.count && have_strace();
  std::optional<Measured> counts;
  for (long lines : options.sizes) {
    Master master = make_master(options.dir, lines);
    Measured m = measure(options, master, rounds_for(options, lines), sync, kept_names,
                         count && lines == counted);
    if (count && lines == counted) counts = m;
    const bool long_log = lines >= kLongLog;
    const double short_target = long_log ? kLongTimeTarget : kTimeTarget;
    all_hold &= row(options, "listed", lines, m, Case::kListed, "listed call",
                    Case::kFloorListed, short_target);
    if (long_log) {
      all_hold &= row(options, "listed", lines, m, Case::kListed, "atomic copy",
                      Case::kFloorCopy, kLongTimeTarget);
    }
    all_hold &= row(options, "duplicate", lines, m, Case::kDuplicate, "screened call",
                    Case::kFloorScreened, short_target);
    // With a long log the first call of a new day lays out every line of
    // yesterday's bulletin, which its floor copies in blocks: that row is judged
    // against the atomic copy instead.
    all_hold &= row(options, "new day", lines, m, Case::kNewDay, "new day",
                    Case::kFloorNewDay, long_log ? 0 : kTimeTarget);
    if (long_log) {
      all_hold &= row(options, "new day", lines, m, Case::kNewDay, "atomic copy",
                      Case::kFloorCopy, kLongTimeTarget);
    }
    // No floor does what the rewrite of a log with Unix line ends does: its row
    // is set beside the atomic copy, and judged for its memory alone.
    row(options, "listed LF", lines, m, Case::kListedUnix, "atomic copy",
        Case::kFloorCopy, 0);
    all_hold &= row(options, "listed, kept", lines, m, Case::kListedKept,
                    "listed, kept", Case::kFloorListedKept, kLongTimeTarget);
    all_hold &= row(options, "new day, kept", lines, m, Case::kNewDayKept,
                    "new day, kept", Case::kFloorNewDayKept, kLongTimeTarget);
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
  std::printf(
      "\nratio: zorva's median wall time over its floor's; cpu: the same of user and "
      "system time.\ntarget: at most %.2f on a short log, %.2f on a long one or on "
      "the board that keeps days or with copies.\npeak KiB: each process's own; the "
      "launcher's copy that starts it holds %ld KiB before its exec.\n",
      kTimeTarget, kLongTimeTarget, copy_kib);
  if (counts) {
    const Measured& m = *counts;
    std::printf(
        "\nsystem calls (strace -f -c; the summaries are in %s/calls-*.txt):\n\n",
        options.dir.string().c_str());
    std::printf(
        "| case          |     lines | zorva calls | syncs | floor          | floor "
        "calls | syncs | at most | target |\n");
    std::printf(
        "|---------------|----------:|------------:|------:|----------------|------"
        "------:|------:|--------:|--------|\n");
    all_hold &= calls_row(options, "listed", counted, m, Case::kListed, "listed call",
                          Case::kFloorListed, 110);
    all_hold &= calls_row(options, "duplicate", counted, m, Case::kDuplicate,
                          "screened call", Case::kFloorScreened, 60);
    all_hold &= calls_row(options, "new day", counted, m, Case::kNewDay, "new day",
                          Case::kFloorNewDay, 170);
    calls_row(options, "listed, kept", counted, m, Case::kListedKept, "listed, kept",
              Case::kFloorListedKept, 0);
    all_hold &= calls_row(options, "new day, kept", counted, m, Case::kNewDayKept,
                          "new day, kept", Case::kFloorNewDayKept, 210);
    std::printf("\ntarget: at most that many calls, and the syncs of the floor.\n");
  } else if (options.count) {
    std::printf("\nstrace cannot be run: no system calls counted.\n");
  }
  fs::remove_all(options.dir / "board");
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
  stop_launcher();
  return 0;
}
