// Measures what one run of the zorva binary costs as the day's log grows: the
// wall time of a listed call and the largest resident set of the process.
//
//   build/zorva_bench build/zorva [runs per size]
//
// Each size gets a board in a temporary directory whose lastcall.dat already
// holds that many calls of today, so every run appends, rewrites the log and
// rewrites today's bulletin from it.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\r\n";
  return text;
}

std::string door_file(int call) {
  std::vector<std::string> door(52);
  const std::pair<int, std::string> used[] = {
      {1, "COM1:"},
      {2, "38400"},
      {4, "2"},
      {10, "CALLER " + std::to_string(call)},
      {11, "LAKESIDE"},
      {15, "20"},
      {16, "127"},
      {35, "THE SYSOP"},
      {44, std::to_string(call)},  // a new time of call: never a repeat run
  };
  for (const auto& [number, text] : used) door[number - 1] = text;
  return lines(door);
}

std::string today() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

void make_board(const fs::path& board, int log_lines) {
  fs::create_directories(board);
  write_file(
      board / "zorva.cfg",
      lines(
          {"DOOR.SYS", "TODAY.TXT", "YESTERDY.TXT", "Y",        "Blue Fern",   "N",
           "Y",        "Y",         "TEST CALLER",  "NEW USER", "TEST CALLER", "",
           "Visitor",  "10",        "Member",       "20",       "Regular",     "30",
           "Trusted",  "50",        "Co-Sysop",     "100",      "Sysop",       "110"}));
  write_file(board / "date.dat", lines({today()}));
  std::string log;
  for (int i = 0; i < log_lines; ++i) {
    std::string name = "EARLIER " + std::to_string(i);
    log += name + std::string(17 - name.size(), ' ') +
           "LAKESIDE            14:02  14:37  38400  127   2  Member\r\n";
  }
  write_file(board / "lastcall.dat", log);
}

struct Cost {
  double milliseconds;
  long max_rss_kib;
};

// One run of `binary` in `board`, its output thrown away.
Cost run_once(const std::string& binary, const fs::path& board) {
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(board.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(126);
    execl(binary.c_str(), binary.c_str(), "zorva.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "zorva_bench: a run failed (status %d)\n", status);
    exit(1);
  }
  return {std::chrono::duration<double, std::milli>(elapsed).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zorva_bench path/to/zorva [runs per size]\n");
    return 1;
  }
  const std::string binary = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  std::string pattern = (fs::temp_directory_path() / "zorva-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path top = pattern;

  std::printf("%12s %14s %14s %14s\n", "log lines", "median ms", "slowest ms",
              "max RSS KiB");
  int call = 0;
  for (int size : {0, 1000, 10000, 100000}) {
    const fs::path board = top / std::to_string(size);
    make_board(board, size);
    std::vector<double> times;
    long rss = 0;
    for (int i = 0; i < runs; ++i) {
      write_file(board / "DOOR.SYS", door_file(++call));
      Cost cost = run_once(binary, board);
      times.push_back(cost.milliseconds);
      rss = std::max(rss, cost.max_rss_kib);
    }
    std::sort(times.begin(), times.end());
    std::printf("%12d %14.3f %14.3f %14ld\n", size, times[times.size() / 2],
                times.back(), rss);
  }
  fs::remove_all(top);
  return 0;
}
