// The floors that zorva's runs are measured against: programs that do only the
// file work a run must do on the benchmark's board, without reading a line or
// laying one out. Run in the board's directory:
//
//   zorva_floor listed|screened|copy|new-day|listed-kept|new-day-kept|copies|start
//               sync|nosync
//
//   listed    what a listed call must do: read the configuration, the door
//             information file, the node's last-call file and date.dat; lock
//             zorva.lck; read the time zone; look for unfinished files of killed
//             runs; open today's bulletin; append the caller's line to
//             lastcall.dat; replace lastcall.dat (the new line first, then the old
//             bytes), today's bulletin (a head, the log's bytes, a foot) and the
//             node's last-call file, each by a temporary file renamed over it.
//   screened  what a screened-out call must do: the four reads, the lock, the time
//             zone and the look for unfinished files.
//
// What zorva promises adds a little to each step, and the floors do that much:
// every file read, and the lock's file, is looked at before it is opened and
// checked to be a regular file once open (stat, then fstat); a replaced
// file keeps its permission bits (stat of the old file, fchmod of the new one);
// the local date needs the time zone (localtime_r); a run that holds the lock
// leaves no temporary file of a killed run beside the five files it may write (one
// lstat of each temporary name); and a bulletin is written only where it takes the
// place of none of zorva's own files (one stat of the bulletin, of the data
// directory and of each file it may not name). Today's bulletin is opened before
// the append, in the order a run takes its steps.
//   copy      lastcall.dat and TODAY.TXT (a bulletin of the log's size), each
//             copied to a temporary file and renamed over itself.
//   listed-kept   a listed call on a board that keeps a "Last Callers" bulletin
//             and days in "history": the listed call's work, with callers.dat read
//             at the start, two more temporary names looked for, and after the log
//             callers.dat replaced (the new call first, synced) and the "Last
//             Callers" bulletin CALLERS.TXT replaced.
//   new-day-kept  the first call of a new day on that board: before the listed
//             call's work, date.dat replaced (synced), the history folder listed
//             for the day's name in any case (the name rule needs that of a name
//             not there yet), lastcall.dat given that second name (the folder
//             synced), renamed onto yestcall.dat (the directory synced),
//             yesterday's bulletin written from it, and the history folder listed
//             again and its oldest day removed.
//   copies    what item 28 adds to a listed call, once its bulletin is written: the
//             look for the copies' unfinished files, and for each copy of today's
//             bulletin a look at where it lies and where each of zorva's own files
//             and the bulletins do, then the copy's bytes, rendered before the
//             clock started (rendered.ANS, rendered.HTM), read and written to a
//             temporary file renamed over TODAY.ANS or TODAY.HTM.
//   start     nothing: what starting a floor costs, which the copies' floor does
//             not add to a listed call.
//
// With "sync", the log's new bytes reach the disk before they are renamed into
// place and the directory is synced after each such rename, as zorva does when it
// syncs. The floors read and write in blocks of zorva's size, but do not start the
// disk writing a file before its sync or rename, as zorva does: that is how zorva
// does the work faster, not work it must do. Exit status 0, or 1 with a line on
// standard error when a step failed.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

namespace {

// zorva's own block size (platform/file_system.h).
constexpr std::size_t kBlock = 256 * 1024;
char block[kBlock];

bool syncs = false;

[[noreturn]] void fail(const char* what, const char* path) {
  std::fprintf(stderr, "zorva_floor: %s: %s: %s\n", what, path, std::strerror(errno));
  std::exit(1);
}

void write_all(int fd, const char* bytes, std::size_t size, const char* path) {
  while (size > 0) {
    ssize_t done = write(fd, bytes, size);
    if (done <= 0) fail("cannot write", path);
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
}

// Opens a file to read it, and checks that it is a regular file, before the open
// and after it.
int open_regular(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) fail("cannot open", path);
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    fail("cannot open", path);
  return fd;
}

// Reads a whole small file, as zorva reads its setup and state files.
void read_file(const char* path) {
  int fd = open_regular(path);
  while (read(fd, block, kBlock) > 0) {
  }
  close(fd);
}

// The local date of the run, which needs the time zone.
void read_clock() {
  time_t now = time(nullptr);
  tm local{};
  tzset();
  if (localtime_r(&now, &local) == nullptr) fail("cannot read the clock", "TZ");
}

// No temporary file of a killed run stands beside the files a run may write: the
// five of every board, and with `kept` those of callers.dat and CALLERS.TXT.
void look_for_leftovers(bool kept = false) {
  const char* const names[] = {"TODAY.TXT.zorva-new",    "YESTERDY.TXT.zorva-new",
                               "lastcall.dat.zorva-new", "date.dat.zorva-new",
                               "last2.dat.zorva-new",    "callers.dat.zorva-new",
                               "CALLERS.TXT.zorva-new"};
  for (std::size_t i = 0; i < (kept ? 7u : 5u); ++i) {
    struct stat status {};
    if (lstat(names[i], &status) == 0) unlink(names[i]);
  }
}

// Where today's bulletin lies, and each file of zorva's that it may not replace.
void look_at_own_files() {
  for (const char* name :
       {"TODAY.TXT", ".", "zorva.cfg", "DOOR.SYS", "lastcall.dat", "yestcall.dat",
        "date.dat", "callers.dat", "zorva.lck", "history", "YESTERDY.TXT"}) {
    struct stat status {};
    stat(name, &status);
  }
}

// The lock's file is open for writing, as a lock on a shared disk needs. Like a
// file read, it is looked at before it is opened, so that nothing but a regular
// file is ever opened there, and checked once open.
int lock_directory() {
  struct stat status {};
  if (stat("zorva.lck", &status) == 0 && !S_ISREG(status.st_mode))
    fail("cannot lock", "zorva.lck");
  int fd =
      open("zorva.lck", O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      flock(fd, LOCK_EX) != 0)
    fail("cannot lock", "zorva.lck");
  return fd;
}

void sync_directory(const char* path = ".") {
  if (!syncs) return;
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) fail("cannot sync", path);
  close(fd);
}

// A temporary file beside `path`, written and then renamed over it.
struct Replacement {
  const char* path;
  char temporary[256];
  int fd;

  explicit Replacement(const char* target) : path(target) {
    std::snprintf(temporary, sizeof temporary, "%s.zorva-new", target);
    struct stat old {};
    if (stat(target, &old) != 0) fail("cannot replace", target);
    fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || fchmod(fd, old.st_mode & 07777) != 0)
      fail("cannot create", temporary);
  }
  void write(const char* bytes, std::size_t size) {
    write_all(fd, bytes, size, temporary);
  }
  void commit(bool synced) {
    if (synced && syncs && fdatasync(fd) != 0) fail("cannot sync", temporary);
    if (close(fd) != 0 || rename(temporary, path) != 0)
      fail("cannot rename", temporary);
    if (synced) sync_directory();
  }
};

const char kLine[] =
    "NEW CALLER       LAKESIDE            14:02  14:37  38400  127   2  Member\r\n";

void read_setup() {
  read_file("zorva.cfg");
  read_file("DOOR.SYS");
  read_file("last2.dat");
  read_file("date.dat");
}

// The work of a listed call once the day is up to date.
void list_caller() {
  look_at_own_files();
  Replacement bulletin("TODAY.TXT");

  int log = open("lastcall.dat", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (log < 0) fail("cannot open", "lastcall.dat");
  // Not synced: the rewrite that is takes its place.
  write_all(log, kLine, sizeof kLine - 1, "lastcall.dat");
  close(log);

  // The log's old bytes go to its rewrite and to the bulletin in one read.
  int old_log = open_regular("lastcall.dat");
  struct stat status {};
  fstat(old_log, &status);
  auto old_size = static_cast<std::size_t>(status.st_size) - (sizeof kLine - 1);
  Replacement new_log("lastcall.dat");
  static const char kHead[700] = {};
  bulletin.write(kHead, sizeof kHead);
  new_log.write(kLine, sizeof kLine - 1);
  bulletin.write(kLine, sizeof kLine - 1);
  for (std::size_t left = old_size; left > 0;) {
    ssize_t got = read(old_log, block, left < kBlock ? left : kBlock);
    if (got <= 0) fail("cannot read", "lastcall.dat");
    new_log.write(block, static_cast<std::size_t>(got));
    bulletin.write(block, static_cast<std::size_t>(got));
    left -= static_cast<std::size_t>(got);
  }
  close(old_log);
  new_log.commit(true);
  bulletin.write(kHead, 400);
  bulletin.commit(false);

  Replacement node("last2.dat");
  node.write("NEW CALLER\r\n14:02\r\n127\r\n", 24);
  node.commit(false);
}

void listed() {
  read_setup();
  int lock = lock_directory();
  read_clock();
  look_for_leftovers();
  list_caller();
  close(lock);
}

// The last callers of a board that keeps them: callers.dat read, then replaced
// with the new call first and all but its last old line, synced, and the "Last
// Callers" bulletin replaced with a head, those lines and a foot.
void keep_last_callers() {
  int old = open_regular("callers.dat");
  ssize_t got = read(old, block, kBlock);
  close(old);
  if (got < 0) fail("cannot read", "callers.dat");
  auto kept = static_cast<std::size_t>(got);
  while (kept > 0 && block[kept - 1] == '\n') --kept;  // the last line goes
  while (kept > 0 && block[kept - 1] != '\n') --kept;
  static const char kCall[] =
      "07-14-1995 NEW CALLER       LAKESIDE            14:02  14:37  38400  127   2  "
      "Member\r\n";
  Replacement callers("callers.dat");
  callers.write(kCall, sizeof kCall - 1);
  callers.write(block, kept);
  callers.commit(true);
  Replacement bulletin("CALLERS.TXT");
  static const char kHead[700] = {};
  bulletin.write(kHead, sizeof kHead);
  bulletin.write(kCall, sizeof kCall - 1);
  bulletin.write(block, kept);
  bulletin.write(kHead, 400);
  bulletin.commit(false);
}

void listed_kept() {
  read_setup();
  read_file("callers.dat");
  int lock = lock_directory();
  read_clock();
  look_for_leftovers(true);
  list_caller();
  keep_last_callers();
  close(lock);
}

// The name of yesterday's day in history: history/yyyymmdd.dat.
void yesterday_name(char* name, std::size_t size) {
  time_t yesterday = time(nullptr) - 24 * 60 * 60;
  tm local{};
  localtime_r(&yesterday, &local);
  std::strftime(name, size, "history/%Y%m%d.dat", &local);
}

// The history folder listed for `name` in any case: whether it is there.
bool in_history(const char* name) {
  DIR* folder = opendir("history");
  if (folder == nullptr) fail("cannot list", "history");
  bool found = false;
  while (const dirent* entry = readdir(folder))
    found = found || strcasecmp(entry->d_name, name) == 0;
  closedir(folder);
  return found;
}

// The history folder listed, and the oldest of its days removed.
void remove_oldest_day() {
  DIR* folder = opendir("history");
  if (folder == nullptr) fail("cannot list", "history");
  std::string oldest;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    if (oldest.empty() || entry->d_name < oldest) oldest = entry->d_name;
  }
  closedir(folder);
  const std::string path = "history/" + oldest;
  if (unlink(path.c_str()) != 0) fail("cannot remove", path.c_str());
}

// Yesterday's bulletin, from the whole of yesterday's log, synced: a new day's
// bulletin is not left for the disk to write when it pleases.
void write_yesterday() {
  Replacement bulletin("YESTERDY.TXT");
  static const char kHead[700] = {};
  bulletin.write(kHead, sizeof kHead);
  int log = open_regular("yestcall.dat");
  ssize_t got;
  while ((got = read(log, block, kBlock)) > 0)
    bulletin.write(block, static_cast<std::size_t>(got));
  close(log);
  bulletin.write(kHead, 400);
  bulletin.commit(true);
}

// The day's date moves on: date.dat replaced (synced).
void roll_date() {
  Replacement date("date.dat");
  date.write("07-15-1995\r\n", 12);
  date.commit(true);
}

void new_day() {
  read_setup();
  int lock = lock_directory();
  read_clock();
  look_for_leftovers();
  roll_date();
  if (rename("lastcall.dat", "yestcall.dat") != 0)
    fail("cannot rename", "lastcall.dat");
  sync_directory();
  write_yesterday();
  list_caller();
  close(lock);
}

void new_day_kept() {
  read_setup();
  read_file("callers.dat");
  int lock = lock_directory();
  read_clock();
  look_for_leftovers(true);
  roll_date();
  char kept[64];
  yesterday_name(kept, sizeof kept);
  if (in_history(kept + 8)) fail("already kept", kept);
  if (link("lastcall.dat", kept) != 0) fail("cannot link", kept);
  sync_directory("history");
  if (rename("lastcall.dat", "yestcall.dat") != 0)
    fail("cannot rename", "lastcall.dat");
  sync_directory();
  write_yesterday();
  remove_oldest_day();
  list_caller();
  keep_last_callers();
  close(lock);
}

void screened() {
  read_setup();
  int lock = lock_directory();
  read_clock();
  look_for_leftovers();
  close(lock);
}

void copy_over(const char* path, bool synced) {
  int from = open_regular(path);
  Replacement copy(path);
  ssize_t got;
  while ((got = read(from, block, kBlock)) > 0) {
    copy.write(block, static_cast<std::size_t>(got));
  }
  if (got < 0) fail("cannot read", path);
  close(from);
  copy.commit(synced);
}

void copy() {
  copy_over("lastcall.dat", true);
  copy_over("TODAY.TXT", false);
}

void copies() {
  for (const char* name : {"TODAY.ANS.zorva-new", "TODAY.HTM.zorva-new"}) {
    struct stat status {};
    if (lstat(name, &status) == 0) unlink(name);
  }
  const char* const forms[][2] = {{"rendered.ANS", "TODAY.ANS"},
                                  {"rendered.HTM", "TODAY.HTM"}};
  for (const auto& form : forms) {
    struct stat status {};
    stat(form[1], &status);
    look_at_own_files();
    stat("TODAY.ANS", &status);
    stat("TODAY.HTM", &status);
    int from = open_regular(form[0]);
    Replacement copy(form[1]);
    ssize_t got;
    while ((got = read(from, block, kBlock)) > 0) {
      copy.write(block, static_cast<std::size_t>(got));
    }
    if (got < 0) fail("cannot read", form[0]);
    close(from);
    copy.commit(false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: zorva_floor "
                 "listed|screened|copy|new-day|listed-kept|new-day-kept|copies|start "
                 "sync|nosync\n");
    return 2;
  }
  syncs = std::strcmp(argv[2], "sync") == 0;
  if (std::strcmp(argv[1], "listed") == 0) {
    listed();
  } else if (std::strcmp(argv[1], "screened") == 0) {
    screened();
  } else if (std::strcmp(argv[1], "copy") == 0) {
    copy();
  } else if (std::strcmp(argv[1], "new-day") == 0) {
    new_day();
  } else if (std::strcmp(argv[1], "listed-kept") == 0) {
    listed_kept();
  } else if (std::strcmp(argv[1], "new-day-kept") == 0) {
    new_day_kept();
  } else if (std::strcmp(argv[1], "copies") == 0) {
    copies();
  } else if (std::strcmp(argv[1], "start") == 0) {
  } else {
    std::fprintf(stderr, "zorva_floor: no floor named %s\n", argv[1]);
    return 2;
  }
  return 0;
}
