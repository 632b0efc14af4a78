// What the zorva binary tells a sysop who asks it for help, or whose files are not
// quite what it reads: the answers to --help and --version, a byte-order mark
// skipped, a umask that would lock zorva out of its own files, and standard error
// lines that name files safely.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/test_board.h"
#include "test_system.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

using test_board::kUsage;

// A directory that every user may read and search and none may write, its owner
// too: the board's user, whether that is another user or the one running the
// tests.
constexpr fs::perms kNoneMayWrite = fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

// The example board's file `name` with its line `number` (from 1) set to `text`.
std::string example_with(const char* name, int number, const std::string& text) {
  std::string file = read_file(kExampleBoard / name);
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) start = file.find("\r\n", start) + 2;
  return file.replace(start, file.find("\r\n", start) - start, text);
}

// The example board's configuration with its line `number` (from 1) set to `text`.
std::string config_with(int number, const std::string& text) {
  return example_with("zorva.cfg", number, text);
}

class SysopMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(board_.empty());
    fs::copy_file(kExampleBoard / "zorva.cfg", board_ / "zorva.cfg");
    fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / "DOOR.SYS");
  }

  // Runs zorva in the board's directory with `arguments`, in the locale `locale`,
  // its standard output going to `output`.
  ProcessOutcome run_zorva(const std::vector<std::string>& arguments,
                           const std::string& locale = "C",
                           ChildOutput output = ChildOutput::kFile) {
    return run_child(zorva_command(arguments), board_, {"LC_ALL=" + locale}, output);
  }

  // How many entries the board's directory holds.
  long board_entries() const {
    return std::distance(fs::directory_iterator(board_), fs::directory_iterator());
  }

  const TemporaryDirectory directory_{"zorva-messages-"};
  const fs::path board_ = directory_.path();
};

TEST_F(SysopMessagesTest, HelpAndVersionAnswerOnlyTheirExactCommandLines) {
  for (const char* word : {"--help", "-h"}) {
    ProcessOutcome help = run_zorva({word});
    EXPECT_EQ(help.exit_status, 0) << word;
    EXPECT_TRUE(help.out.starts_with("Usage: zorva CONFIGURATION-FILE\n")) << help.out;
    EXPECT_NE(help.out.find("zorva(1)"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "") << word;
  }
  ProcessOutcome version = run_zorva({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "zorva 2.0\n");
  EXPECT_EQ(version.err, "");

  // With anything else, they are a configuration path like any other.
  ProcessOutcome more = run_zorva({"--help", "zorva.cfg"});
  EXPECT_EQ(more.exit_status, 1);
  EXPECT_EQ(more.out, kUsage);
  EXPECT_EQ(more.err,
            "zorva: cannot open configuration file: --help zorva.cfg: No such file or "
            "directory (looked for in " +
                fs::canonical(board_).string() + ")\n");
  // Nothing was written beside the configuration and DOOR.SYS.
  EXPECT_EQ(board_entries(), 2);
}

TEST_F(SysopMessagesTest, AByteOrderMarkBeforeEitherFileIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  // An editor's configuration, and a door information file with LF line ends.
  write_file(board_ / "zorva.cfg", mark + read_file(kExampleBoard / "zorva.cfg"));
  std::string door = read_file(kExampleBoard / "DOOR.SYS");
  std::erase(door, '\r');
  // A local login: only a skipped mark leaves line 1 exactly "COM0:".
  door.replace(0, door.find('\n'), "COM0:");
  write_file(board_ / "DOOR.SYS", mark + door);

  ProcessOutcome run = run_zorva({"zorva.cfg"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(
      run.out.ends_with("Not outputting bulletin for NIGHT OWL:  Local Login.\n"))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(SysopMessagesTest, AConfigurationWithBothKindsOfLineEndIsRefused) {
  // An editor that writes LF alone added a line to a file of CR LF lines.
  std::string config = read_file(kExampleBoard / "zorva.cfg");
  std::size_t end = 0;
  for (int line = 1; line <= 5; ++line) end = config.find("\r\n", end) + 2;
  write_file(board_ / "zorva.cfg", config.erase(end - 2, 1));

  ProcessOutcome run = run_zorva({"zorva.cfg"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, kUsage);
  EXPECT_EQ(run.err,
            "zorva: configuration file: zorva.cfg: mixes line ends: line 5 ends in LF "
            "alone, most lines in CR LF; save it with one kind of line end\n");
  EXPECT_EQ(board_entries(), 2);
}

TEST_F(SysopMessagesTest, ARunWhoseOutputNobodyReadsDoesItsWorkAndReportsIt) {
  // A board that starts zorva through a pipe and has stopped reading it: the run
  // neither stops part-way nor loses what it has to say on standard error.
  const struct {
    const char* what;
    std::string today;  // the path of today's bulletin
    int exit_status;
    std::string err;
  } cases[] = {
      {"a clean run", "TODAY.TXT", 0, ""},
      {"a run with a failure", "nodir/TODAY.TXT", 2,
       "zorva: cannot open today's bulletin: nodir/TODAY.TXT: the folder " +
           (board_ / "nodir").string() + " does not exist\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(board_)) fs::remove(entry.path());
    fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / "DOOR.SYS");
    write_file(board_ / "zorva.cfg", config_with(2, c.today));
    ProcessOutcome run = run_zorva({"zorva.cfg"}, "C", ChildOutput::kClosedPipe);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(read_file(board_ / "lastcall.dat").starts_with("NIGHT OWL"));
  }
}

TEST_F(SysopMessagesTest, AUmaskThatWouldLockZorvaOutIsOverruledAndSaidOnce) {
  // Files made without their owner's write bit would be left alone, as read-only
  // files are, by every later run.
  const struct {
    mode_t mask;
    mode_t mode;
  } cases[] = {{0222, 0644}, {0277, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mask);
    for (const auto& entry : fs::directory_iterator(board_)) fs::remove(entry.path());
    fs::copy_file(kExampleBoard / "zorva.cfg", board_ / "zorva.cfg");
    fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / "DOOR.SYS");
    // The mask is zorva's alone: the test's own files for the child's output are
    // made before the shell sets it, so that they stay writable for any user.
    char mask[8];
    std::snprintf(mask, sizeof mask, "%04o", static_cast<unsigned>(c.mask));
    std::vector<std::string> command = {
        "/bin/sh", "-c", std::string("umask ") + mask + " && exec \"$0\" \"$@\""};
    for (std::string& word : zorva_command({"zorva.cfg"})) command.push_back(word);
    ProcessOutcome first = run_child(command, board_, {"LC_ALL=C"});
    write_file(board_ / "DOOR.SYS", example_with("DOOR.SYS", 10, "EARLY BIRD"));
    ProcessOutcome second = run_child(command, board_, {"LC_ALL=C"});

    // Said by the run that made the files, which did its work.
    EXPECT_EQ(first.exit_status, 0);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
    EXPECT_EQ(first.err, std::string("zorva: umask ") + mask +
                             " takes the owner's write permission from new files; "
                             "zorva gave its new files mode " +
                             mode + "\n");
    EXPECT_EQ(second.exit_status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(second.out.ends_with("Adding data for EARLY BIRD to LASTCALL.DAT.\n"))
        << second.out;
    const std::string log = read_file(board_ / "lastcall.dat");
    EXPECT_TRUE(log.starts_with("EARLY BIRD") &&
                log.find("\r\nNIGHT OWL") != std::string::npos)
        << log;
    for (const char* made : {"TODAY.TXT", "YESTERDY.TXT", "date.dat", "last2.dat",
                             "lastcall.dat", "zorva.lck"}) {
      struct stat status {};
      ASSERT_EQ(stat((board_ / made).c_str(), &status), 0) << made;
      EXPECT_EQ(status.st_mode & 07777, c.mode) << made;
    }
  }
}

// The command that runs zorva with `arguments` as a board's user, who may not
// write where root may: through setpriv when this test runs as root. That user
// runs a copy of zorva in a directory open to every user, since the build's own
// directory need not be (under an emulator the program is opened as that user).
// Empty when it cannot be done.
std::vector<std::string> as_board_user(const std::vector<std::string>& arguments) {
  if (geteuid() != 0) return zorva_command(arguments);
  if (!on_path("setpriv")) return {};
  static const TemporaryDirectory programs("zorva-board-user-");
  const fs::path copy = programs.path() / "zorva";
  std::error_code error;
  fs::copy_file(ZORVA_BINARY, copy, fs::copy_options::overwrite_existing, error);
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec;
  if (!error) fs::permissions(programs.path(), open_to_all, error);
  if (!error) fs::permissions(copy, open_to_all, error);
  if (error) return {};
  std::vector<std::string> command = {"setpriv", "--reuid=41001", "--regid=41001",
                                      "--clear-groups", "--"};
  for (const std::string& word : emulator_words()) command.push_back(word);
  command.push_back(copy.string());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

TEST_F(SysopMessagesTest, ADataDirectoryThatMayNotBeWrittenIsSaidOnce) {
  const std::vector<std::string> run = as_board_user({"zorva.cfg"});
  if (run.empty()) GTEST_SKIP() << "zorva cannot be run as another user here";
  // The board's first call, then the directory loses its write permission.
  fs::permissions(board_, fs::perms::all);
  ASSERT_EQ(run_child(run, board_).exit_status, 0);
  write_file(board_ / "DOOR.SYS", example_with("DOOR.SYS", 10, "EARLY BIRD"));
  fs::permissions(board_, kNoneMayWrite);
  fs::permissions(board_ / "DOOR.SYS", fs::perms::all);
  ProcessOutcome second = run_child(run, board_);
  fs::permissions(board_, fs::perms::owner_all);

  EXPECT_EQ(second.exit_status, 2);
  // Today's bulletin, the log's rewrite and the node's file would each have failed.
  EXPECT_EQ(second.err, "zorva: cannot write in the data directory: " +
                            fs::canonical(board_).string() +
                            ": Permission denied; no file there can be created, "
                            "replaced or renamed; give the board's user write "
                            "permission there\n");
  EXPECT_TRUE(second.out.ends_with("Adding data for EARLY BIRD to LASTCALL.DAT.\n"))
      << second.out;
  EXPECT_NE(read_file(board_ / "lastcall.dat").find("\r\nEARLY BIRD"),
            std::string::npos);
}

TEST_F(SysopMessagesTest, CheckShowsTheSetUpMistakesBeforeTheFirstCall) {
  // Mistakes that sysops made setting zorva up; each shows up as a problem of
  // --check, with the run's exit status, and nothing is written.
  const std::string door = read_file(kExampleBoard / "DOOR.SYS");
  auto first_lines = [&door](int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) end = door.find("\r\n", end) + 2;
    return door.substr(0, end);
  };
  auto utf16 = [](const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
  };
  // Where a sysop runs zorva by mistake: a directory without a DOOR.SYS.
  const TemporaryDirectory elsewhere("zorva-elsewhere-");
  const std::string top = fs::canonical(elsewhere.path()).string();
  const struct {
    const char* what;
    std::string config;  // zorva.cfg
    std::string door;    // DOOR.SYS
    bool elsewhere;      // run from another directory
    int exit_status;
    std::string problem;
  } cases[] = {
      {"drive letters", config_with(1, "C:\\BBS\\DOOR.SYS"), door, false, 1,
       "problem: cannot open door information file: C:\\BBS\\DOOR.SYS: No such file "
       "or directory (drive letters are not used on this system: write BBS/DOOR.SYS "
       "for a path relative to the data directory, or a full path from /)"},
      {"a drive letter in a bulletin's path", config_with(2, "D:\\BBS\\TODAY.TXT"),
       door, false, 2,
       "problem: cannot open today's bulletin: D:\\BBS\\TODAY.TXT: No such file or "
       "directory (drive letters are not used on this system: write BBS/TODAY.TXT "
       "for a path relative to the data directory, or a full path from /)"},
      {"a DOOR.SYS cut short", config_with(1, "DOOR.SYS"), first_lines(30), false, 1,
       "problem: door information file: DOOR.SYS: holds only 30 lines: 31 are the "
       "least, 52 the whole DOOR.SYS"},
      {"the wrong directory", config_with(1, "DOOR.SYS"), door, true, 1,
       "problem: cannot open door information file: DOOR.SYS: No such file or "
       "directory (looked for in " +
           top + ")"},
      {"a configuration saved as UTF-16", utf16(config_with(1, "DOOR.SYS")), door,
       false, 1,
       "problem: configuration file: zorva.cfg: saved as UTF-16 text; save it as "
       "plain text (ASCII or code page 437, \"ANSI\" in Notepad)"},
      {"a bulletin over zorva's own file", config_with(3, "date.dat"), door, false, 2,
       "problem: cannot open yesterday's bulletin: date.dat: names one of zorva's own "
       "files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(board_ / "zorva.cfg", c.config);
    write_file(board_ / "DOOR.SYS", c.door);
    const fs::path where = c.elsewhere ? elsewhere.path() : board_;
    const std::string config =
        c.elsewhere ? (board_ / "zorva.cfg").string() : "zorva.cfg";
    ProcessOutcome check = run_child(zorva_command({"--check", config}), where);
    EXPECT_EQ(check.exit_status, c.exit_status) << check.out;
    EXPECT_NE(check.out.find("\n" + c.problem + "\n"), std::string::npos) << check.out;
    // Each problem is told once.
    std::set<std::string> problems;
    for (std::size_t at = check.out.find("\nproblem: "); at != std::string::npos;
         at = check.out.find("\nproblem: ", at + 1)) {
      const std::size_t end = check.out.find('\n', at + 1);
      EXPECT_TRUE(problems.insert(check.out.substr(at + 1, end - at - 1)).second)
          << check.out;
    }
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(board_entries(), 2);
  }
}

TEST_F(SysopMessagesTest, CheckTellsEachProblemOnce) {
  // A directory where zorva keeps one of its files: the run meets it at each step
  // that reads or writes that file, and the check tells each of them once.
  const std::string door = read_file(kExampleBoard / "DOOR.SYS");
  for (const char* in_the_way : {"lastcall.dat", "date.dat", "YESTERDY.TXT",
                                 "TODAY.TXT", "last2.dat", "zorva.lck"}) {
    SCOPED_TRACE(in_the_way);
    write_file(board_ / "zorva.cfg", config_with(1, "DOOR.SYS"));
    write_file(board_ / "DOOR.SYS", door);
    fs::create_directory(board_ / in_the_way);
    ProcessOutcome check = run_child(zorva_command({"--check", "zorva.cfg"}), board_);
    fs::remove(board_ / in_the_way);
    EXPECT_EQ(check.exit_status, 2) << check.out;
    EXPECT_NE(check.out.find(": not a regular file"), std::string::npos) << check.out;
    std::set<std::string> problems;
    for (std::size_t at = check.out.find("\nproblem: "); at != std::string::npos;
         at = check.out.find("\nproblem: ", at + 1)) {
      const std::size_t end = check.out.find('\n', at + 1);
      EXPECT_TRUE(problems.insert(check.out.substr(at + 1, end - at - 1)).second)
          << check.out;
    }
    EXPECT_EQ(board_entries(), 2);
  }
}

TEST_F(SysopMessagesTest, CheckShowsADataDirectoryThatMayNotBeWritten) {
  const std::vector<std::string> check = as_board_user({"--check", "zorva.cfg"});
  if (check.empty()) GTEST_SKIP() << "zorva cannot be run as another user here";
  fs::permissions(board_, kNoneMayWrite);
  ProcessOutcome checked = run_child(check, board_);
  fs::permissions(board_, fs::perms::owner_all);
  EXPECT_EQ(checked.exit_status, 2);
  EXPECT_NE(
      checked.out.find("\nproblem: data directory: " + fs::canonical(board_).string() +
                       ": Permission denied; a run can create, replace or "
                       "rename none of its files there, nor make its lock's "
                       "file, zorva.lck, without which it lists no call\n"),
      std::string::npos)
      << checked.out;
  EXPECT_EQ(board_entries(), 2);
}

TEST_F(SysopMessagesTest, StandardErrorNamesFilesSafely) {
  const std::string not_found = ": No such file or directory";
  // What to write instead: the path without its drive letter.
  const auto hint = [](const char* rest) {
    return std::string(" (drive letters are not used on this system: write ") + rest +
           " for a path relative to the data directory, or a full path from /)";
  };
  // Where a door information file that is not there was looked for: zorva's data
  // directory, where it runs, for a path without a directory.
  const std::string looked = " (looked for in " + board_.string() + ")";
  const struct {
    const char* what;
    int line;            // of the configuration
    std::string text;    // put there
    std::string locale;  // zorva's LC_ALL
    int exit_status;
    std::string err;
  } cases[] = {
      {"DOS door path", 1, "C:\\BBS\\DOOR.SYS", "C", 1,
       "zorva: cannot open door information file: C:\\BBS\\DOOR.SYS" + not_found +
           hint("BBS/DOOR.SYS")},
      {"DOS bulletin path", 2, "d:\\bbs\\TODAY.TXT", "C", 2,
       "zorva: cannot open today's bulletin: d:\\bbs\\TODAY.TXT" + not_found +
           hint("bbs/TODAY.TXT")},
      {"no drive letter", 1, "1:DOOR.SYS", "C", 1,
       "zorva: cannot open door information file: 1:DOOR.SYS" + not_found + looked},
      {"control sequence", 1, "\x1b]0;owned\x07\x1b[2J.SYS", "C", 1,
       "zorva: cannot open door information file: \\x1b]0;owned\\x07\\x1b[2J.SYS" +
           not_found + looked},
      {"UTF-8 in the C locale", 1, "T\xC3\xBCR.SYS", "C", 1,
       "zorva: cannot open door information file: T\\xc3\\xbcR.SYS" + not_found +
           looked},
      {"UTF-8 in a UTF-8 locale", 1, "T\xC3\xBCR.SYS", "C.UTF-8", 1,
       "zorva: cannot open door information file: T\xC3\xBCR.SYS" + not_found + looked},
      {"code page 437 in a UTF-8 locale", 1, "T\x81R.SYS", "C.UTF-8", 1,
       "zorva: cannot open door information file: T\\x81R.SYS" + not_found + looked},
  };
  for (const auto& c : cases) {
    write_file(board_ / "zorva.cfg", config_with(c.line, c.text));
    ProcessOutcome run = run_zorva({"zorva.cfg"}, c.locale);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.what;
    EXPECT_EQ(run.err, c.err + "\n") << c.what;
  }
}

TEST_F(SysopMessagesTest, ASetUpMistakeIsSaidWithWhatToDo) {
  const std::string board = fs::canonical(board_).string();
  // The example configuration as an editor that writes LF alone leaves it, with a
  // note appended by one that writes CR LF.
  std::string lf_config = read_file(kExampleBoard / "zorva.cfg");
  std::erase(lf_config, '\r');
  const std::string noted =
      std::to_string(std::count(lf_config.begin(), lf_config.end(), '\n') + 1);
  lf_config += "a note\r\n";
  const struct {
    const char* what;
    std::string config;  // zorva.cfg
    std::string path;    // of the configuration, on the command line
    bool board_user;     // run as the board's user, in a directory it may not write
    int exit_status;
    std::string err;
  } cases[] = {
      {"a first run where the lock's file cannot be made",
       read_file(kExampleBoard / "zorva.cfg"), "zorva.cfg", true, 2,
       "zorva: cannot write in the data directory: " + board +
           ": Permission denied; no file there can be created, replaced or renamed; "
           "give the board's user write permission there; the call was not listed"},
      {"an LF file with a CR LF line", lf_config, "zorva.cfg", false, 1,
       "zorva: configuration file: zorva.cfg: mixes line ends: line " + noted +
           " ends in CR LF, most lines in LF alone; save it with one kind of line end"},
      {"a bulletin in a folder that is not there", config_with(2, "News\\TODAY.TXT"),
       "zorva.cfg", false, 2,
       "zorva: cannot open today's bulletin: News\\TODAY.TXT: the folder " + board +
           "/News does not exist"},
      {"a configuration that is not there", "", "node1.cfg", false, 1,
       "zorva: cannot open configuration file: node1.cfg: No such file or directory "
       "(looked for in " +
           board + ")"},
      {"a drive letter", config_with(3, "C:\\BBS\\YESTERDY.TXT"), "zorva.cfg", false, 2,
       "zorva: cannot open yesterday's bulletin: C:\\BBS\\YESTERDY.TXT: No such file "
       "or "
       "directory (drive letters are not used on this system: write BBS/YESTERDY.TXT "
       "for a path relative to the data directory, or a full path from /)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(board_)) fs::remove(entry.path());
    fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / "DOOR.SYS");
    if (!c.config.empty()) write_file(board_ / "zorva.cfg", c.config);
    std::vector<std::string> command = zorva_command({c.path});
    if (c.board_user) {
      command = as_board_user({c.path});
      if (command.empty()) {
        std::printf("skipped: %s: zorva cannot be run as another user here\n", c.what);
        continue;
      }
      fs::permissions(board_, kNoneMayWrite);
    }
    ProcessOutcome run = run_child(command, board_, {"LC_ALL=C"});
    fs::permissions(board_, fs::perms::owner_all);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err + "\n");
  }
}

// The messages that the manual page's DIAGNOSTICS lists, as mandoc renders the
// page for a terminal, each on one line.
std::vector<std::string> manual_page_diagnostics() {
  ProcessOutcome rendered = run_child(
      {"mandoc", "-T", "ascii", "-O", "width=1000", ZORVA_SOURCE_DIR "/man/zorva.1"},
      ".");
  // Bold and underlined letters are struck over: "z\bz", "_\bz".
  std::string text;
  for (char c : rendered.out) {
    if (c == '\b') {
      if (!text.empty()) text.pop_back();
      continue;
    }
    text += c;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::vector<std::string> messages;
  bool within = false;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != ' ') within = line == "DIAGNOSTICS";
    // A tag of the list, where the text about it starts further in.
    if (within && line.starts_with("     zorva:")) messages.push_back(line.substr(5));
  }
  return messages;
}

TEST_F(SysopMessagesTest, TheManualPagesDiagnosticsAreWhatZorvaSays) {
  if (!on_path("mandoc"))
    GTEST_SKIP() << "mandoc is not installed (Debian package mandoc)";
  const std::optional<std::vector<std::string>> clock =
      fixed_clock("1970-01-01 12:00:00");
  if (!clock) GTEST_SKIP() << "no libfaketime to set zorva's clock back";
  const std::vector<std::string> board_user = as_board_user({"zorva.cfg"});
  if (board_user.empty()) GTEST_SKIP() << "zorva cannot be run as another user here";

  const std::string door = read_file(kExampleBoard / "DOOR.SYS");
  std::size_t end = 0;
  for (int line = 0; line < 13; ++line) end = door.find("\r\n", end) + 2;
  std::string utf16 = "\xFF\xFE";
  for (char c : read_file(kExampleBoard / "zorva.cfg")) utf16 += std::string{c, '\0'};
  const auto all = fs::perms::all;
  // Each message of the page, and how zorva comes to say it.
  const struct {
    const char* what;
    std::function<void()> set_up;  // on the example board
    std::vector<std::string> command;
    std::vector<std::string> environment;
  } cases[] = {
      {"a DOOR.SYS cut short",
       [&] { write_file(board_ / "DOOR.SYS", door.substr(0, end)); },
       zorva_command({"zorva.cfg"}),
       {}},
      {"no DOOR.SYS",
       [&] { fs::remove(board_ / "DOOR.SYS"); },
       zorva_command({"zorva.cfg"}),
       {}},
      {"a configuration saved as UTF-16",
       [&] { write_file(board_ / "node1.cfg", utf16); },
       zorva_command({"node1.cfg"}),
       {}},
      {"a data directory that may not be written",
       [&] {
         fs::permissions(board_, all);
         run_child(board_user, board_);
         // The next call, which is no repeat of the first.
         write_file(board_ / "DOOR.SYS", example_with("DOOR.SYS", 10, "EARLY BIRD"));
         fs::permissions(board_, kNoneMayWrite);
       },
       board_user,
       {}},
      {"a clock gone back", [&] { write_file(board_ / "date.dat", "12-21-2026\r\n"); },
       zorva_command({"zorva.cfg"}), *clock},
  };
  // The page's examples for what differs from board to board.
  const std::string board = fs::canonical(board_).string();
  std::vector<std::string> said;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(board_)) fs::remove(entry.path());
    fs::copy_file(kExampleBoard / "zorva.cfg", board_ / "zorva.cfg");
    fs::copy_file(kExampleBoard / "DOOR.SYS", board_ / "DOOR.SYS");
    c.set_up();
    std::vector<std::string> environment = c.environment;
    environment.push_back("LC_ALL=C");
    ProcessOutcome run = run_child(c.command, board_, environment);
    fs::permissions(board_, fs::perms::owner_all);
    std::string line = run.err;
    ASSERT_TRUE(line.ends_with('\n') && line.find('\n') == line.size() - 1) << run.err;
    line.pop_back();
    for (std::size_t at; (at = line.find(board)) != std::string::npos;)
      line.replace(at, board.size(), "/home/bbs/zorva");
    said.push_back(line);
  }
  EXPECT_EQ(manual_page_diagnostics(), said);
}

}  // namespace
}  // namespace zorva
