// The order in which the zorva binary puts its files on the disk, as a recorder of
// its system calls sees it: tests/power_cut/cut_shim.cc, preloaded, writes down
// each write, sync, rename and link the run makes. A replaced file that must
// survive a power cut has its new bytes synced before the rename that puts them in
// place, and the directory is synced after that rename, before the next one, so
// that the renames reach the disk in the run's order. .ci/power-cut shows what
// each of these keeps on real file systems; this shows the order on any machine,
// as any user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_system.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

// The recorder, built beside zorva for a native Linux build; empty otherwise.
constexpr const char* kRecorder = ZORVA_CUT_SHIM;

// The files whose contents a power cut must not take back, by the names the
// example board gives them.
const std::set<std::string> kSyncedFiles = {"date.dat", "lastcall.dat", "yestcall.dat",
                                            "callers.dat", "YESTERDY.TXT"};

constexpr const char* kReplacementEnd = ".zorva-new";

// One change the recorder wrote down: its kind ("write", "sync", "rename",
// "link", ...), and the paths it names, relative to the board ("." for the board).
struct Change {
  std::string kind;
  std::string path;
  std::string other;  // where a rename or a link goes
};

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

class SyncOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(kRecorder).empty())
      GTEST_SKIP() << "the recorder of system calls is built only for native Linux";
    ASSERT_FALSE(directory_.path().empty());
  }

  // The example board, with a folder for history, on the day before the
  // recorder's clock (1995-07-14 16:00 UTC) or on that day, as `date` says, with
  // one earlier call in today's log.
  void make_board(const std::string& date) {
    fs::remove_all(board_);
    fs::create_directories(board_ / "history");
    for (const char* name : {"zorva.cfg", "zorva-history.cfg", "DOOR.SYS"})
      fs::copy_file(kExampleBoard / name, board_ / name);
    write_file(board_ / "date.dat", date + "\r\n");
    write_file(board_ / "lastcall.dat",
               "EARLY BIRD        LAKESIDE            06:00  06:10  38400  127   2  "
               "Member\r\n");
  }

  // The changes of a run of zorva with `arguments` on the board whose date.dat
  // holds `date`.
  std::vector<Change> record(const std::vector<std::string>& arguments,
                             const std::string& date) {
    make_board(date);
    const fs::path trace = directory_.path() / "trace";
    fs::remove(trace);
    ProcessOutcome run = run_child(
        zorva_command(arguments), board_,
        {std::string("LD_PRELOAD=") + kRecorder, "ZORVA_CUT_TRACE=" + trace.string(),
         "ZORVA_CUT_CLOCK=805737600", "TZ=UTC",
         // A sanitized zorva takes the recorder first.
         "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string board = fs::canonical(board_).string();
    auto relative = [&board](std::string path) {
      if (path == board) return std::string(".");
      if (path.starts_with(board + "/")) return path.substr(board.size() + 1);
      if (path.starts_with("./")) return path.substr(2);
      return path;
    };
    std::vector<Change> changes;
    std::istringstream lines(read_file(trace));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string number;
      Change change;
      words >> number >> change.kind >> change.path >> change.other;
      change.path = relative(change.path);
      if (!change.other.empty()) change.other = relative(change.other);
      changes.push_back(change);
    }
    return changes;
  }

  const TemporaryDirectory directory_{"zorva-sync-order-"};
  const fs::path board_ = directory_.path() / "board";
};

// Every broken promise of `changes`, one line each; the files of kSyncedFiles
// that were put in place go to `placed`.
std::vector<std::string> broken_order(const std::vector<Change>& changes,
                                      std::set<std::string>& placed) {
  std::vector<std::string> broken;
  // Whether the directory `directory` is synced after change `at`, before the
  // run's next rename.
  auto synced_after = [&changes](std::size_t at, const std::string& directory) {
    for (std::size_t next = at + 1; next < changes.size(); ++next) {
      if (changes[next].kind == "sync" && changes[next].path == directory) return true;
      if (changes[next].kind == "rename") return false;
    }
    return false;
  };
  for (std::size_t at = 0; at < changes.size(); ++at) {
    const Change& change = changes[at];
    const std::string where = "change " + std::to_string(at + 1) + ", " + change.kind +
                              " " + change.path + " " + change.other;
    if (change.kind == "link" && !synced_after(at, directory_of(change.other)))
      broken.push_back(where + ": its directory is not synced before the next rename");
    if (change.kind != "rename" || !kSyncedFiles.contains(change.other)) continue;
    placed.insert(change.other);
    if (change.path.ends_with(kReplacementEnd)) {
      const bool data_synced =
          std::any_of(changes.begin(), changes.begin() + at, [&](const Change& before) {
            return before.kind == "sync" && before.path == change.path;
          });
      if (!data_synced)
        broken.push_back(where + ": its new bytes were not synced before");
    }
    if (!synced_after(at, directory_of(change.other)))
      broken.push_back(where + ": its directory is not synced before the next rename");
  }
  return broken;
}

std::string listing(const std::vector<Change>& changes) {
  std::string text;
  for (const Change& change : changes)
    text += "\n  " + change.kind + " " + change.path + " " + change.other;
  return text;
}

TEST_F(SyncOrderTest, EachReplacedFileIsSyncedBeforeItsRenameAndItsDirectoryAfter) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string date;  // in date.dat
    std::set<std::string> placed;
  } cases[] = {
      {"a listed call", {"zorva.cfg"}, "07-14-1995", {"lastcall.dat"}},
      {"the first call of a new day, with history and Last Callers",
       {"zorva-history.cfg"},
       "07-13-1995",
       {"date.dat", "yestcall.dat", "YESTERDY.TXT", "lastcall.dat", "callers.dat"}},
      {"--new-day",
       {"--new-day", "zorva-history.cfg"},
       "07-13-1995",
       {"date.dat", "yestcall.dat", "YESTERDY.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Change> changes = record(c.arguments, c.date);
    std::set<std::string> placed;
    const std::vector<std::string> broken = broken_order(changes, placed);
    EXPECT_EQ(broken, std::vector<std::string>())
        << "the run's changes:" << listing(changes);
    // The run did put those files in place: the order above was looked at.
    EXPECT_EQ(placed, c.placed) << "the run's changes:" << listing(changes);
  }
}

}  // namespace
}  // namespace zorva
