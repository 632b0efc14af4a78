#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_blocks.h"
#include "platform/test_links.h"
#include "platform/test_open_watch.h"
#include "tests/test_system.h"

namespace zorva {
namespace {

// The files of each test live in a fresh temporary directory, the file system's
// root.
class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()); }

  void make_directory(const std::string& path) {
    ASSERT_TRUE(std::filesystem::create_directories(root_ + "/" + path)) << path;
  }

  void make_file(const std::string& path, const std::string& contents) {
    std::ofstream file(root_ + "/" + path, std::ios::binary);
    file << contents;
    ASSERT_TRUE(file.good()) << path;
  }

  // The whole file at `path`, read `chunk` bytes at a time; the error's message
  // when it cannot be opened or read.
  std::string read_whole(std::string_view path, std::size_t chunk = 512) {
    auto file = PosixFileSystem(root_).open_input(path);
    if (!file.ok()) return "open failed: " + file.error().message;
    return read_rest(**file, chunk);
  }

  // Makes the entries that `lines` describes, one a line as tree() writes them
  // (contents without line breaks). A link target that starts with "/" lies under
  // the root.
  void make_tree(std::string_view lines) {
    while (!lines.empty()) {
      std::size_t end = std::min(lines.find('\n'), lines.size());
      make_entry(std::string(lines.substr(0, end)));
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
  }

  // Every entry under the root, one a line in byte order: a directory as "name/", a
  // file as "name: contents", a symbolic link as "name -> target" (with the root
  // left out of a target under it), a FIFO, socket or device as "name (special)".
  std::string tree() {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      std::string name = entry.path().lexically_relative(root_).string();
      if (entry.is_symlink()) {
        std::string target = std::filesystem::read_symlink(entry.path()).string();
        if (target.starts_with(root_ + "/")) target.erase(0, root_.size());
        lines.push_back(name + " -> " + target);
      } else if (entry.is_directory()) {
        lines.push_back(name + "/");
      } else if (!entry.is_regular_file()) {
        lines.push_back(name + " (special)");
      } else {
        lines.push_back(name + ": " + bytes_of(name).value_or("(unreadable)"));
      }
    }
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
  }

  // Removes every entry under the root.
  void clear() {
    for (const auto& entry : std::filesystem::directory_iterator(root_))
      std::filesystem::remove_all(entry.path());
  }

  // The bytes of the file at `path` exactly as named; nothing when it cannot be read.
  std::optional<std::string> bytes_of(const std::string& path) {
    std::ifstream file(root_ + "/" + path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  void set_mode(const std::string& path, mode_t mode) {
    ASSERT_EQ(chmod((root_ + "/" + path).c_str(), mode), 0) << std::strerror(errno);
  }

  mode_t mode_of(const std::string& path) {
    struct stat status {};
    if (stat((root_ + "/" + path).c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
  }

  static std::string read_rest(InputFile& file, std::size_t chunk) {
    std::string contents;
    std::string buffer(chunk, '\0');
    while (true) {
      auto count = file.read(buffer);
      if (!count.ok()) return "read failed: " + count.error().message;
      if (*count == 0) return contents;
      if (*count > chunk) return "read too much";
      contents.append(buffer, 0, *count);
    }
  }

  const TemporaryDirectory directory_{"zorva-fs-"};
  const std::string root_ = directory_.path().string();

 private:
  void make_entry(const std::string& line) {
    namespace fs = std::filesystem;
    if (line.ends_with('/')) {
      fs::create_directories(root_ + "/" + line);
      return;
    }
    std::size_t arrow = line.find(" -> ");
    std::size_t colon = line.find(": ");
    std::string name = line.substr(0, std::min(arrow, colon));
    fs::create_directories(fs::path(root_ + "/" + name).parent_path());
    if (arrow == std::string::npos) return make_file(name, line.substr(colon + 2));
    std::string target = line.substr(arrow + 4);
    fs::create_symlink(target.starts_with('/') ? root_ + target : target,
                       root_ + "/" + name);
  }
};

// While it lives, files of this process cannot grow past `bytes`: a write that
// crosses the limit stops short of it, the next one fails as "File too large".
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = SIG_DFL;
};

// Runs `work` in a child process of this one and gives what it returned, or why
// the child did not return: what `work` does to its process (its user, its
// terminal, its system calls) stays there. A result that starts with "skip: " says
// that the child could not set up what the test needs.
std::string in_child(const std::function<std::string()>& work) {
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(result[0]);
    const std::string said = work();
    for (std::size_t done = 0; done < said.size();) {
      ssize_t count = write(result[1], said.data() + done, said.size() - done);
      if (count <= 0) _exit(1);
      done += static_cast<std::size_t>(count);
    }
    _exit(0);
  }
  close(result[1]);
  std::string said;
  char block[512];
  for (ssize_t count; (count = read(result[0], block, sizeof block)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    said.append(block, static_cast<std::size_t>(count));
  }
  close(result[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return said;
}

// A pseudo-terminal's other end, open while this lives: its name is a terminal
// that a process may take as its controlling terminal.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    if (const char* name = ptsname(master_)) name_ = name;
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }

  // Empty when the system gave none.
  const std::string& name() const { return name_; }

 private:
  int master_;
  std::string name_;
};

// In a process that has left its session's terminal behind (setsid): whether it
// has taken another since.
std::string controlling_terminal() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "no terminal";
  close(fd);
  return "took a terminal";
}

// Writes `pieces` to `file` one after another and commits it.
Status write_and_commit(OutputFile& file, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    Status written = file.write(piece);
    if (!written.ok()) return written;
  }
  return file.commit();
}

TEST_F(PosixFileSystemTest, ResolveReplacesExistingComponentsOnly) {
  make_directory("Bbs/Node1");
  make_file("Bbs/Node1/DOOR.SYS", "door");
  static const struct {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"bbs/node1/door.sys", "Bbs/Node1/DOOR.SYS"},
      {"bbs/node1/lastcall.dat", "Bbs/Node1/lastcall.dat"},
      {"bbs/node2/door.sys", "Bbs/node2/door.sys"},
      {"nothing/bbs/node1", "nothing/bbs/node1"},
      // A file is not a directory: nothing lies below it.
      {"bbs/node1/door.sys/bbs", "Bbs/Node1/DOOR.SYS/bbs"},
      {"./BBS/../bbs/", "./Bbs/../Bbs/"},
  };
  PosixFileSystem file_system(root_);
  for (const auto& c : cases)
    EXPECT_EQ(file_system.resolve(c.path), c.resolved) << c.path;
  EXPECT_EQ(file_system.resolve(root_ + "/BBS/node1"), root_ + "/Bbs/Node1");
  // An absolute path is found by the name rule below the root as well.
  EXPECT_EQ(read_whole(root_ + "/bbs/NODE1/door.sys"), "door");
  EXPECT_TRUE(same_place(*file_system.locate(root_ + "/BBS/node1/Door.sys"),
                         *file_system.locate("Bbs/Node1/DOOR.SYS")));
}

TEST_F(PosixFileSystemTest, FailuresTellWhatIsMissing) {
  make_directory("Sub");
  make_file("file.txt", "x");
  static const struct {
    const char* path;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"", ErrorCode::kBadName, "empty file name"},
      {"missing.txt", ErrorCode::kNotFound, std::strerror(ENOENT)},
      {"SUB/missing.txt", ErrorCode::kNotFound, std::strerror(ENOENT)},
      {"nodir/file.txt", ErrorCode::kPathNotFound, std::strerror(ENOENT)},
      {"sub/nodir/file.txt", ErrorCode::kPathNotFound, std::strerror(ENOENT)},
      {"FILE.TXT/x", ErrorCode::kPathNotFound, std::strerror(ENOTDIR)},
      {"Sub", ErrorCode::kAccessDenied, "not a regular file"},
      {"sub", ErrorCode::kAccessDenied, "not a regular file"},
      {".", ErrorCode::kAccessDenied, "not a regular file"},
  };
  PosixFileSystem file_system(root_);
  for (const auto& c : cases) {
    auto file = file_system.open_input(c.path);
    ASSERT_FALSE(file.ok()) << c.path;
    EXPECT_EQ(file.error(), (Error{c.code, c.message})) << c.path;
  }
}

TEST_F(PosixFileSystemTest, UnreadableFileIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  make_file("secret.dat", "x");
  ASSERT_EQ(chmod((root_ + "/secret.dat").c_str(), 0), 0) << std::strerror(errno);
  for (const char* path : {"secret.dat", "SECRET.DAT"}) {
    auto file = PosixFileSystem(root_).open_input(path);
    ASSERT_FALSE(file.ok()) << path;
    EXPECT_EQ(file.error(), (Error{ErrorCode::kAccessDenied, std::strerror(EACCES)}))
        << path;
  }
}

TEST_F(PosixFileSystemTest, ALongReplacementComesOutWholeWhileTheDiskWritesItOut) {
  // Several megabytes in pieces of an odd size: the disk is set writing the file
  // out at many places along the way.
  std::string text;
  for (int i = 0; text.size() < 5 * 1024 * 1024; ++i)
    text += "call " + std::to_string(i) + "\r\n";
  make_file("lastcall.dat", "old\r\n");
  PosixFileSystem files(root_);
  auto file = files.open_output("lastcall.dat");
  ASSERT_TRUE(file.ok()) << file.error().message;
  for (std::size_t at = 0; at < text.size(); at += 100003) {
    ASSERT_TRUE((*file)->write(std::string_view(text).substr(at, 100003)).ok()) << at;
  }
  EXPECT_EQ(bytes_of("lastcall.dat"), "old\r\n");
  ASSERT_TRUE((*file)->sync().ok());
  ASSERT_TRUE((*file)->commit().ok());
  EXPECT_TRUE(bytes_of("lastcall.dat") == text);
}

TEST_F(PosixFileSystemTest, WriteBothPutsTheTwoInOrder) {
  const std::string big(3 * 1024 * 1024 + 7, 'b');
  const struct {
    std::string first;
    std::string second;
  } cases[] = {{"", "second"}, {"first", ""}, {"", ""}, {"held\r\n", big}, {big, "x"}};
  PosixFileSystem files(root_);
  for (const auto& c : cases) {
    auto file = files.open_output("log");
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE((*file)->write("[").ok());
    ASSERT_TRUE((*file)->write_both(c.first, c.second).ok());
    ASSERT_TRUE((*file)->write("]").ok());
    ASSERT_TRUE((*file)->commit().ok());
    EXPECT_TRUE(bytes_of("log") == "[" + c.first + c.second + "]")
        << c.first.size() << " + " << c.second.size();
  }
}

TEST_F(PosixFileSystemTest, FailedCommitLeavesNoTemporaryFile) {
  auto file = PosixFileSystem(root_).open_output("today.txt");
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->write("new text").ok());
  make_tree("today.txt/\ntoday.txt/inside: x\n");
  Status committed = (*file)->commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.error(), (Error{ErrorCode::kAccessDenied, "not a regular file"}));
  EXPECT_EQ(tree(), "today.txt/\ntoday.txt/inside: x\n");
  EXPECT_FALSE((*file)->commit().ok());
}

// In a child process of root: becomes the user `user` of the group `group`, who
// also belongs to `others`; whether it could.
bool become(uid_t user, gid_t group, const std::vector<gid_t>& others) {
  return setgroups(others.size(), others.data()) == 0 && setgid(group) == 0 &&
         setuid(user) == 0;
}

TEST_F(PosixFileSystemTest, AReplacementByAnotherUserOfTheBoardsGroupKeepsTheGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run as other users";
  // The board's own user, another user of the board's group, and one outside it.
  constexpr uid_t kBoard = 41001, kSysop = 41002, kStranger = 41003;
  constexpr gid_t kBoards = 41100, kSysops = 41200, kStrangers = 41300;
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  const struct {
    const char* what;
    uid_t user;
    gid_t group;
    std::vector<gid_t> others;
    mode_t mode;  // of the file, before and after
    gid_t group_after;
  } runners[] = {
      {"another user of the group", kSysop, kSysops, {kBoards}, 0664, kBoards},
      {"a user outside the group", kStranger, kStrangers, {}, 0666, kStrangers},
  };
  for (const auto& runner : runners) {
    SCOPED_TRACE(runner.what);
    clear();
    make_file("TODAY.TXT", "old");
    if (chown((root_ + "/TODAY.TXT").c_str(), kBoard, kBoards) != 0)
      GTEST_SKIP() << "no such user here: " << std::strerror(errno);
    set_mode("TODAY.TXT", runner.mode);
    auto replace_as = [&](uid_t user, gid_t group, const std::vector<gid_t>& others) {
      return in_child([&] {
        if (!become(user, group, others)) return std::string("skip: cannot become");
        auto file = PosixFileSystem(root_).open_output("TODAY.TXT");
        if (!file.ok()) return file.error().message;
        Status written = write_and_commit(**file, {"new"});
        return written.ok() ? std::string("replaced") : written.error().message;
      });
    };
    const std::string replaced = replace_as(runner.user, runner.group, runner.others);
    if (replaced.starts_with("skip: ")) GTEST_SKIP() << replaced;
    ASSERT_EQ(replaced, "replaced");
    struct stat status {};
    ASSERT_EQ(stat((root_ + "/TODAY.TXT").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, runner.user);
    EXPECT_EQ(status.st_gid, runner.group_after);
    EXPECT_EQ(status.st_mode & 07777, runner.mode);
    if (runner.group_after == kBoards) {
      // The board's own user still may.
      EXPECT_EQ(replace_as(kBoard, kBoards, {}), "replaced");
    }
  }
}

// While it lives, the process's umask is `mask`.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

TEST_F(PosixFileSystemTest, NewFilesMayBeReadAndWrittenByTheirOwner) {
  // A new file without its owner's write bit would be left alone by every later
  // run, as a file that nobody may write is.
  const struct {
    mode_t mask;
    mode_t mode;  // of each new file
    const char* notice;
  } cases[] = {
      {0022, 0644, nullptr},
      {0077, 0600, nullptr},
      {0222, 0644,
       "umask 0222 takes the owner's write permission from new files; zorva gave "
       "its new files mode 0644"},
      {0277, 0600,
       "umask 0277 takes the owner's write permission from new files; zorva gave "
       "its new files mode 0600"},
      {0466, 0600,
       "umask 0466 takes the owner's read permission from new files; zorva gave "
       "its new files mode 0600"},
      {0777, 0600,
       "umask 0777 takes the owner's read and write permission from new files; "
       "zorva gave its new files mode 0600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mask);
    clear();
    make_file("old.txt", "old");
    set_mode("old.txt", 0640);
    std::vector<std::string> notices;
    {
      Umask umask(c.mask);
      PosixFileSystem files(root_);
      for (const char* path : {"new.txt", "old.txt"}) {
        auto replacement = files.open_output(path);
        ASSERT_TRUE(replacement.ok()) << replacement.error().message;
        ASSERT_TRUE(write_and_commit(**replacement, {"text"}).ok());
      }
      auto append = files.open_append("new.log");
      ASSERT_TRUE(append.ok()) << append.error().message;
      ASSERT_TRUE(write_and_commit(**append, {"line"}).ok());
      ASSERT_TRUE(files.lock_directory(std::chrono::milliseconds(0)).ok());
      notices = files.take_notices();
      // Said once.
      EXPECT_EQ(files.take_notices(), std::vector<std::string>{});
    }
    for (const char* path : {"new.txt", "new.log", "zorva.lck"})
      EXPECT_EQ(mode_of(path), c.mode) << path;
    EXPECT_EQ(mode_of("old.txt"), 0640u);
    EXPECT_EQ(notices, c.notice ? std::vector<std::string>{c.notice}
                                : std::vector<std::string>{});
  }
}

TEST_F(PosixFileSystemTest, RefusedWritesChangeNothing) {
  make_tree(
      "Sub/\nSub/LOCKED.TXT: locked\nfile.txt: x\nreadonly.txt: r\n"
      "to-readonly -> readonly.txt\nto-sub -> Sub\n");
  set_mode("readonly.txt", 0444);
  set_mode("Sub/LOCKED.TXT", 0400);
  const std::string before = tree();
  static const struct {
    const char* path;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"nodir/new.txt", ErrorCode::kPathNotFound, std::strerror(ENOENT)},
      {"FILE.TXT/new.txt", ErrorCode::kPathNotFound, std::strerror(ENOTDIR)},
      {"to-sub", ErrorCode::kAccessDenied, "not a regular file"},
      // Not even root writes a file without a write bit.
      {"READONLY.TXT", ErrorCode::kAccessDenied, std::strerror(EACCES)},
      {"sub/locked.txt", ErrorCode::kAccessDenied, std::strerror(EACCES)},
      {"to-readonly", ErrorCode::kAccessDenied, std::strerror(EACCES)},
  };
  using Open =
      Result<std::unique_ptr<OutputFile>> (PosixFileSystem::*)(std::string_view);
  static const struct {
    const char* name;
    Open open;
  } opens[] = {{"open_output", &PosixFileSystem::open_output},
               {"open_append", &PosixFileSystem::open_append}};
  PosixFileSystem file_system(root_);
  for (const auto& open : opens) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << open.name << " " << c.path);
      auto file = (file_system.*open.open)(c.path);
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(file.error(), (Error{c.code, c.message}));
      EXPECT_EQ(tree(), before);
    }
  }
}

TEST_F(PosixFileSystemTest, AppendFindsItsFileAsReplacementDoes) {
  static const struct {
    const char* before;
    const char* path;
    const char* after;
  } cases[] = {
      {"Calls.Log: old\n", "calls.log", "Calls.Log: oldnew text\n"},
      {"calls.log -> data/calls.dat\ndata/\ndata/calls.dat: old\n", "CALLS.LOG",
       "calls.log -> data/calls.dat\ndata/\ndata/calls.dat: oldnew text\n"},
      {"calls.log -> made.log\n", "calls.log",
       "calls.log -> made.log\nmade.log: new text\n"},
  };
  PosixFileSystem file_system(root_);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " over \"" << c.before << "\"");
    clear();
    make_tree(c.before);
    {
      auto abandoned = file_system.open_append(c.path);
      ASSERT_TRUE(abandoned.ok()) << abandoned.error().message;
      ASSERT_TRUE((*abandoned)->write("new text").ok());
    }
    EXPECT_EQ(tree(), c.before);
    auto file = file_system.open_append(c.path);
    ASSERT_TRUE(file.ok()) << file.error().message;
    EXPECT_TRUE(write_and_commit(**file, {"new text"}).ok());
    EXPECT_EQ(tree(), c.after);
  }
}

// Makes a FIFO, a socket and, where the system lets this process, a device node
// like /dev/null at `name` + ".fifo", ".socket" and ".device" under `root`; gives
// the names it made.
std::vector<std::string> make_special_files(const std::string& root,
                                            const std::string& name) {
  std::vector<std::string> made;
  if (mkfifo((root + "/" + name + ".fifo").c_str(), 0666) == 0)
    made.push_back(name + ".fifo");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = root + "/" + name + ".socket";
  if (sock >= 0 && socket_path.size() < sizeof(address.sun_path)) {
    std::strcpy(address.sun_path, socket_path.c_str());
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      made.push_back(name + ".socket");
  }
  if (sock >= 0) close(sock);
  if (mknod((root + "/" + name + ".device").c_str(), S_IFCHR | 0666, makedev(1, 3)) ==
      0)
    made.push_back(name + ".device");
  return made;
}

TEST_F(PosixFileSystemTest, OnlyRegularFilesAreReadOrWritten) {
  make_tree("Sub/\nfile.dat: file\n");
  std::vector<std::string> specials = make_special_files(root_, "data");
  ASSERT_FALSE(specials.empty());
  std::vector<std::string> paths = {"Sub", "sub", "."};
  for (const std::string& special : specials) {
    paths.push_back(special);
    // A link to it, as a sysop might make one to a device.
    std::filesystem::create_symlink(special, root_ + "/to-" + special);
    paths.push_back("to-" + special);
  }
  // Not even opened and closed again: the open of a device may do something of
  // its own.
  std::vector<std::string> watched;
  for (const std::string& special : specials) watched.push_back(root_ + "/" + special);
  OpenWatch watch(watched);
  const std::string before = tree();
  const Error refused{ErrorCode::kAccessDenied, "not a regular file"};
  PosixFileSystem file_system(root_);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // None of these may wait for a writer or a reader: a FIFO answers at once.
    auto input = file_system.open_input(path);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error(), refused);
    for (auto open : {&PosixFileSystem::open_output, &PosixFileSystem::open_append}) {
      auto output = (file_system.*open)(path);
      ASSERT_FALSE(output.ok());
      EXPECT_EQ(output.error(), refused);
    }
    Status onto = file_system.rename("file.dat", path);
    ASSERT_FALSE(onto.ok());
    EXPECT_EQ(onto.error(), refused);
    if (path != "." && !path.starts_with("sub") && !path.starts_with("Sub")) {
      Status from = file_system.rename(path, "file.dat");
      ASSERT_FALSE(from.ok());
      EXPECT_EQ(from.error(), refused);
    }
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(watch.opens().value_or(0), 0);
  }
}

// The operations that open a file at `path`, one after another.
void open_every_way(PosixFileSystem& files, const std::string& path) {
  (void)files.open_input(path);
  (void)files.open_output(path);
  (void)files.open_append(path);
  (void)files.rename(path, "moved.dat");
}

TEST_F(PosixFileSystemTest, ATerminalInAFilesPlaceIsNotTakenForTheRun) {
  // A run started without a terminal (by a board's service) that opened one would
  // make it the run's controlling terminal, and a hang-up on that line would end
  // the run.
  PseudoTerminal terminal;
  if (terminal.name().empty()) GTEST_SKIP() << "no pseudo-terminal";
  std::filesystem::create_symlink(terminal.name(), root_ + "/tty.dat");
  std::filesystem::create_symlink(terminal.name(), root_ + "/zorva.lck");
  EXPECT_EQ(in_child([&] {
              if (setsid() < 0) return std::string("skip: no new session");
              PosixFileSystem files(root_);
              open_every_way(files, "tty.dat");
              (void)files.lock_directory(std::chrono::milliseconds(0));
              return controlling_terminal();
            }),
            "no terminal");
}

// The contents of the string at `address` in the process `pid`, up to `most` bytes.
std::string string_in(pid_t pid, std::uint64_t address, std::size_t most = 4096) {
  std::string text(most, '\0');
  iovec local{text.data(), text.size()};
  iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
               text.size()};
  ssize_t count = process_vm_readv(pid, &local, 1, &remote, 1, 0);
  if (count <= 0) return {};
  text.resize(static_cast<std::size_t>(count));
  return text.substr(0, text.find('\0'));
}

// Runs `work` in a child process, stopped at the system call that opens `path`:
// there `swap` is renamed over `path`, and the open goes on, to what stands there
// now. Gives what `work` returned, as in_child does.
std::string swapped_at_open(const std::string& path, const std::string& swap,
                            const std::function<std::string()>& work) {
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(result[0]);
    std::string said;
    if (setsid() < 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      said = "skip: cannot be traced";
    } else {
      raise(SIGSTOP);
      said = work();
    }
    if (write(result[1], said.data(), said.size()) < 0) _exit(1);
    _exit(0);
  }
  close(result[1]);
  bool swapped = false;
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    while (!swapped && ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 &&
           waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
      __ptrace_syscall_info info{};
      if (WSTOPSIG(status) != (SIGTRAP | 0x80) ||
          ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info),
                 &info) <= 0 ||
          info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_openat ||
          string_in(child, info.entry.args[1]) != path)
        continue;
      swapped = std::rename(swap.c_str(), path.c_str()) == 0;
    }
    ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  }
  std::string said;
  char block[512];
  for (ssize_t count; (count = read(result[0], block, sizeof block)) > 0;)
    said.append(block, static_cast<std::size_t>(count));
  close(result[0]);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!said.starts_with("skip: ") && !swapped) return "the open was not seen";
  return said;
}

TEST_F(PosixFileSystemTest, ATerminalPutInAFilesPlaceAsItIsOpenedIsNotTaken) {
  // Between the look at a file and its open, another program may put something
  // else in its place; the look after the open refuses it, but the open has been
  // made.
  PseudoTerminal terminal;
  if (terminal.name().empty()) GTEST_SKIP() << "no pseudo-terminal";
  using Open = std::function<void(PosixFileSystem&)>;
  const struct {
    const char* what;
    std::string path;
    Open open;
  } opens[] = {
      {"open_input", "file.dat",
       [](PosixFileSystem& f) { (void)f.open_input("file.dat"); }},
      {"open_append", "file.dat",
       [](PosixFileSystem& f) { (void)f.open_append("file.dat"); }},
      {"lock_directory", "zorva.lck",
       [](PosixFileSystem& f) {
         (void)f.lock_directory(std::chrono::milliseconds(0));
       }},
  };
  for (const auto& open : opens) {
    SCOPED_TRACE(open.what);
    clear();
    make_file(open.path, "");
    std::filesystem::create_symlink(terminal.name(), root_ + "/swap");
    const std::string said =
        swapped_at_open(root_ + "/" + open.path, root_ + "/swap", [&] {
          PosixFileSystem files(root_);
          open.open(files);
          return controlling_terminal();
        });
    if (said.starts_with("skip: ")) GTEST_SKIP() << said;
    EXPECT_EQ(said, "no terminal");
  }
}

TEST_F(PosixFileSystemTest, DeviceOfTheSystemIsNeitherReadNorAppendedTo) {
  if (access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero";
  // A read of /dev/zero would never end.
  PosixFileSystem file_system(root_);
  const Error refused{ErrorCode::kAccessDenied, "not a regular file"};
  auto input = file_system.open_input("/dev/zero");
  ASSERT_FALSE(input.ok());
  EXPECT_EQ(input.error(), refused);
  auto append = file_system.open_append("/dev/full");
  ASSERT_FALSE(append.ok());
  EXPECT_EQ(append.error(), refused);
}

TEST_F(PosixFileSystemTest, ALeftoverThatIsNoRegularFileIsLeftAloneAndPassedBy) {
  // What stands under the temporary file's name, besides the old today.txt.
  const std::vector<std::string> leftovers = {
      "today.txt.zorva-new/\n",
      "today.txt.zorva-new/inside: x\n",
      "today.txt.zorva-new -> elsewhere.txt\n",
      "today.txt.zorva-new -> today.txt\n",
      // The new file is never made through a link, to a file that exists or not.
      "today.txt.zorva-new -> victim.txt\nvictim.txt: keep\n",
      "today.txt.zorva-new -> /outside/victim.txt\noutside/\n",
      // A run killed while writing under the next name left that one behind.
      "today.txt.zorva-new/\ntoday.txt.zorva-new-2: half\n",
      "today.txt.zorva-new -> nowhere/x\ntoday.txt.zorva-new-2/\n",
  };
  PosixFileSystem file_system(root_);
  for (const std::string& leftover : leftovers) {
    SCOPED_TRACE(leftover);
    clear();
    make_tree(leftover + "today.txt: old\n");
    Status removed = file_system.remove_leftover("TODAY.TXT");
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), (Error{ErrorCode::kAccessDenied,
                                      "today.txt.zorva-new: not a regular file"}));
    std::string left = tree();
    auto file = file_system.open_output("TODAY.TXT");
    ASSERT_TRUE(file.ok()) << file.error().message;
    EXPECT_TRUE(write_and_commit(**file, {"new"}).ok());
    // Only today.txt changed: nothing was written through a link.
    const std::string old_line = "today.txt: old\n";
    left.replace(left.find(old_line), old_line.size(), "today.txt: new\n");
    EXPECT_EQ(tree(), left);
    // A regular file under one of the other names is what a killed run left.
    EXPECT_EQ(left.find("zorva-new-2: half"), std::string::npos);
  }
}

TEST_F(PosixFileSystemTest, FailedWriteIsAbandonedAtOnce) {
  using Open =
      Result<std::unique_ptr<OutputFile>> (PosixFileSystem::*)(std::string_view);
  static const struct {
    const char* name;
    Open open;
  } opens[] = {{"open_output", &PosixFileSystem::open_output},
               {"open_append", &PosixFileSystem::open_append}};
  const std::string before = "calls.log: old\x1a\x1a\n";
  PosixFileSystem file_system(root_);
  for (const auto& open : opens) {
    SCOPED_TRACE(open.name);
    clear();
    make_tree(before);
    auto file = (file_system.*open.open)("calls.log");
    ASSERT_TRUE(file.ok()) << file.error().message;
    Status written = [&] {
      FileSizeLimit limit(64);
      return (*file)->write(std::string(100, 'n'));
    }();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), (Error{ErrorCode::kIoError, std::strerror(EFBIG)}));
    EXPECT_EQ(tree(), before);
    EXPECT_FALSE((*file)->commit().ok());
    EXPECT_EQ(tree(), before);
  }
}

TEST_F(PosixFileSystemTest, RefusedRenameChangesNothing) {
  make_tree(
      "Sub/\nfile.dat: file\nnew.dat: new\nreadonly.dat: old\n"
      "nowhere.dat -> missing.dat\n");
  set_mode("readonly.dat", 0444);
  const std::string before = tree();
  static const struct {
    const char* from;
    const char* to;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"missing.dat", "file.dat", ErrorCode::kNotFound, std::strerror(ENOENT)},
      {"SUB/missing.dat", "file.dat", ErrorCode::kNotFound, std::strerror(ENOENT)},
      // A link that leads nowhere has no file to move, and is not moved itself.
      {"nowhere.dat", "file.dat", ErrorCode::kNotFound, std::strerror(ENOENT)},
      {"nodir/new.dat", "file.dat", ErrorCode::kPathNotFound, std::strerror(ENOENT)},
      {"new.dat", "readonly.dat", ErrorCode::kAccessDenied, std::strerror(EACCES)},
      {"new.dat", "READONLY.DAT", ErrorCode::kAccessDenied, std::strerror(EACCES)},
      {"new.dat", "sub", ErrorCode::kAccessDenied, "not a regular file"},
      {"new.dat", "nodir/new.dat", ErrorCode::kPathNotFound, std::strerror(ENOENT)},
      {"", "file.dat", ErrorCode::kBadName, "empty file name"},
      {"new.dat", "", ErrorCode::kBadName, "empty file name"},
  };
  PosixFileSystem file_system(root_);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    Status renamed = file_system.rename(c.from, c.to);
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error(), (Error{c.code, c.message}));
    EXPECT_EQ(tree(), before);
  }
}

TEST_F(PosixFileSystemTest, ARenameOfALinkedFileOntoAnotherFileSystemFails) {
  // The file of a link at `from` cannot move where the link's directory is.
  struct stat here {
  }, there{};
  std::string other = "/dev/shm/zorva-fs-XXXXXX";
  if (stat(root_.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || mkdtemp(other.data()) == nullptr)
    GTEST_SKIP() << "no other file system at hand";
  struct Removal {
    std::string path;
    ~Removal() { std::filesystem::remove_all(path); }
  } removal{other};
  { std::ofstream(other + "/today.dat", std::ios::binary) << "calls"; }
  std::filesystem::create_symlink(other + "/today.dat", root_ + "/lastcall.dat");
  make_file("yestcall.dat", "old");
  const std::string before = tree();
  Status renamed = PosixFileSystem(root_).rename("lastcall.dat", "yestcall.dat");
  ASSERT_FALSE(renamed.ok());
  EXPECT_EQ(renamed.error(), (Error{ErrorCode::kIoError, std::strerror(EXDEV)}));
  EXPECT_EQ(tree(), before);
  std::ifstream moved(other + "/today.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "calls");
}

// The inode of the file at `path` under the root, 0 when there is none.
ino_t inode_of(const std::string& root, const std::string& path) {
  struct stat status {};
  if (stat((root + "/" + path).c_str(), &status) != 0) return 0;
  return status.st_ino;
}

// A file system that refuses links, as one without them (EPERM, ENOTSUP), a file
// that has all the links it can have (EMLINK), or a link to another file system
// (EXDEV) refuses them.
class PosixCopyTest : public PosixFileSystemTest {
 protected:
  void SetUp() override {
    PosixFileSystemTest::SetUp();
    if (!test_links::available())
      GTEST_SKIP() << "this test program cannot refuse links on this system";
    test_links::refuse(EXDEV);
  }
  void TearDown() override {
    test_links::refuse(0);
    PosixFileSystemTest::TearDown();
  }
};

TEST_F(PosixCopyTest, WhereNoLinkCanBeMadeTheNewNameIsACopy) {
  for (int error_number : {EXDEV, EPERM, EMLINK, ENOTSUP}) {
    SCOPED_TRACE(std::strerror(error_number));
    test_links::refuse(error_number);
    clear();
    make_tree("kept/\nkept/taken: other\n");
    make_file("log", std::string(300000, 'x') + "end");
    set_mode("log", 0640);
    PosixFileSystem file_system(root_);

    Result<NewName> added = file_system.add_name("log", "kept/day");
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(*added, NewName::kCopied);
    EXPECT_EQ(bytes_of("kept/day"), std::string(300000, 'x') + "end");
    EXPECT_EQ(mode_of("kept/day"), 0640u);
    // A file of its own, which a later append to the log leaves as it is.
    EXPECT_NE(inode_of(root_, "log"), inode_of(root_, "kept/day"));
    // Taken, as before the copy and after it.
    EXPECT_EQ(*file_system.add_name("log", "kept/day"), NewName::kTaken);
    EXPECT_EQ(*file_system.add_name("log", "kept/taken"), NewName::kTaken);
    EXPECT_EQ(bytes_of("kept/taken"), "other");
    EXPECT_EQ(tree().find(".zorva-new"), std::string::npos) << tree();
  }
  // Any other refusal is a failure, and no copy is made.
  test_links::refuse(EIO);
  clear();
  make_tree("kept/\nlog: calls\n");
  Result<NewName> failed = PosixFileSystem(root_).add_name("log", "kept/day");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(tree(), "kept/\nlog: calls\n");
}

TEST_F(PosixCopyTest, ACopyThatDoesNotFitLeavesNothing) {
  make_tree("kept/\n");
  make_file("log", std::string(100000, 'x'));
  PosixFileSystem file_system(root_);
  Result<NewName> added = [&] {
    FileSizeLimit limit(4096);
    return file_system.add_name("log", "kept/day");
  }();
  ASSERT_FALSE(added.ok());
  // The copy's own failure, not the refused link's.
  EXPECT_NE(added.error().message.find(std::strerror(EFBIG)), std::string::npos)
      << added.error().message;
  EXPECT_EQ(tree(), "kept/\nlog: " + std::string(100000, 'x') + "\n");
}

TEST_F(PosixFileSystemTest, LockOnMissingDirectoryIsPathNotFound) {
  auto lock = PosixFileSystem(root_ + "/nodir").lock_directory(std::chrono::seconds(1));
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error(), (Error{ErrorCode::kPathNotFound,
                                 std::string("zorva.lck: ") + std::strerror(ENOENT)}));
}

TEST_F(PosixFileSystemTest, TheLockIsOnTheFileZorvaLck) {
  using namespace std::chrono_literals;
  PosixFileSystem files(root_);
  // Made by the first run, and left for the next.
  ASSERT_TRUE(files.lock_directory(0ms).ok());
  EXPECT_EQ(tree(), "zorva.lck: \n");
  // Another program's lock on the directory is no run's.
  int directory = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(directory, LOCK_EX), 0);
  EXPECT_TRUE(files.lock_directory(0ms).ok());
  close(directory);
  // An older run's lock on the file, open for writing, is.
  int file = open((root_ + "/zorva.lck").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(file, LOCK_EX), 0);
  auto refused = files.lock_directory(20ms);
  close(file);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ErrorCode::kLockTimeout);
}

TEST_F(PosixFileSystemTest, ALockFileThatIsNoRegularFileIsRefused) {
  const Error refused{ErrorCode::kAccessDenied, "zorva.lck: not a regular file"};
  std::filesystem::create_directory(root_ + "/elsewhere");
  const std::vector<std::string> specials = make_special_files(root_, "special");
  std::vector<std::string> targets = {"elsewhere"};
  for (const std::string& special : specials) targets.push_back(special);
  std::vector<std::string> watched;
  for (const std::string& special : specials) watched.push_back(root_ + "/" + special);
  OpenWatch watch(watched);
  PosixFileSystem files(root_);
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    std::filesystem::create_symlink(target, root_ + "/zorva.lck");
    auto lock = files.lock_directory(std::chrono::milliseconds(0));
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error(), refused);
    std::filesystem::remove(root_ + "/zorva.lck");
  }
  EXPECT_EQ(watch.opens().value_or(0), 0);
}

// Makes every later system call `number` of this process fail with
// `error_number`: whether the filter could be set.
bool refuse_system_call(unsigned number, int error_number) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1),
      BPF_STMT(
          BPF_RET | BPF_K,
          SECCOMP_RET_ERRNO | (static_cast<unsigned>(error_number) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes every later flock() of this process fail with `error_number`, as on a file
// system that takes no locks: whether it could.
bool refuse_locks(int error_number) {
  if (!refuse_system_call(SYS_flock, error_number)) return false;
  // An emulator may take the filter for itself, or not pass it on.
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const bool refused = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == error_number;
  close(fd);
  return refused;
}

TEST_F(PosixFileSystemTest, AFileSystemThatTakesNoLocksIsSaidToRefuseThem) {
  // An NFS share whose server runs no lock service answers "No locks available";
  // some file systems have no locks at all. Neither is another run's lock.
  for (int error_number : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(std::strerror(error_number));
    const std::string said = in_child([&] {
      if (!refuse_locks(error_number))
        return std::string("skip: locks cannot be refused");
      auto lock = PosixFileSystem(root_).lock_directory(std::chrono::seconds(30));
      if (lock.ok()) return std::string("locked");
      return std::to_string(static_cast<int>(lock.error().code)) + " " +
             lock.error().message;
    });
    if (said.starts_with("skip: ")) GTEST_SKIP() << said;
    EXPECT_EQ(said, std::to_string(static_cast<int>(ErrorCode::kIoError)) +
                        " zorva.lck: the file system refused the lock: " +
                        std::strerror(error_number));
  }
}

// Where the kernel copies no file (an older kernel, or file systems it cannot copy
// between), zorva copies through a block of its own; without that block the copy
// is out of memory, as every other, and changes nothing.
TEST_F(PosixFileSystemTest, ACopyWithoutTheKernelsHelpNeedsABlockOfMemory) {
  make_tree("log: calls\nkept/\n");
  const std::string said = in_child([&] {
    PosixFileSystem file_system(root_);
    Result<NewName> added = file_system.add_name("log", "kept/day");
    if (!added.ok() || *added != NewName::kLinked)
      return std::string("skip: no second name for the log");
    if (!refuse_system_call(SYS_copy_file_range, ENOSYS) ||
        copy_file_range(-1, nullptr, -1, nullptr, 1, 0) >= 0 || errno != ENOSYS)
      return std::string("skip: the kernel's copy cannot be refused");
    // The append gives the log a copy of its own first: kept/day stays as it is.
    test_blocks::refuse(0);
    auto refused = file_system.open_append("log");
    test_blocks::refuse(-1);
    if (refused.ok()) return std::string("appended without a block");
    const std::string without = refused.error().message + "\n" + tree();
    auto file = file_system.open_append("log");
    if (!file.ok()) return without + file.error().message;
    if (!write_and_commit(**file, {"+one"}).ok()) return without + "not written";
    return without + tree();
  });
  if (said.starts_with("skip: ")) GTEST_SKIP() << said;
  EXPECT_EQ(said,
            "out of memory\n"
            "kept/\nkept/day: calls\nlog: calls\n"
            "kept/\nkept/day: calls\nlog: calls+one\n");
}

TEST_F(PosixFileSystemTest, WhatAWriteWouldMeetIsToldWithoutWriting) {
  make_tree(
      "today.txt: old\n"
      "locked.txt: kept\n"
      "Art/\n"
      "link.txt -> /today.txt\n");
  set_mode("locked.txt", 0444);
  const std::string before = tree();
  static const struct {
    const char* path;
    std::optional<Error> output;  // what check_output gives: nothing when it may
  } cases[] = {
      {"TODAY.TXT", std::nullopt},
      {"new.txt", std::nullopt},
      {"art/BULLETIN.TXT", std::nullopt},
      {"link.txt", std::nullopt},
      {"locked.txt", Error{ErrorCode::kAccessDenied, std::strerror(EACCES)}},
      {"art", Error{ErrorCode::kAccessDenied, "not a regular file"}},
      {"nodir/TODAY.TXT", Error{ErrorCode::kPathNotFound, std::strerror(ENOENT)}},
      {"d:/bbs/TODAY.TXT",
       Error{ErrorCode::kPathNotFound, std::string(std::strerror(ENOENT)) +
                                           " (drive letters are not used on this "
                                           "system: write bbs/TODAY.TXT for a path "
                                           "relative to the data directory, or a "
                                           "full path from /)"}},
  };
  PosixFileSystem files(root_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Status checked = files.check_output(c.path);
    if (c.output) {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), *c.output);
    } else {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    }
  }
  EXPECT_TRUE(files.check_directory(".").ok());
  EXPECT_TRUE(files.check_directory("ART").ok());
  EXPECT_EQ(files.check_directory("today.txt").error(), not_directory());
  EXPECT_EQ(files.check_directory("nodir").error().code, ErrorCode::kPathNotFound);
  EXPECT_EQ(tree(), before);
}

TEST_F(PosixFileSystemTest, FullPathsAreAbsoluteFoundByTheNameRule) {
  make_tree("Art/today.txt: old\n");
  const std::string root = std::filesystem::canonical(root_).string();
  PosixFileSystem files(root_);
  EXPECT_EQ(files.full_path("."), root);
  EXPECT_EQ(files.full_path("ART/TODAY.TXT"), root + "/Art/today.txt");
  EXPECT_EQ(files.full_path("art/./new/../YESTERDY.TXT"), root + "/Art/YESTERDY.TXT");
  EXPECT_EQ(files.full_path("/var//bbs/"), "/var/bbs");
  EXPECT_EQ(files.full_path("C:/BBS"), std::nullopt);
  // The root as the program has it, ".", is the current directory.
  const std::string said = in_child([&] {
    if (chdir(root_.c_str()) != 0) return std::string("skip: no such directory");
    return PosixFileSystem().full_path("art").value_or("(none)");
  });
  if (said.starts_with("skip: ")) GTEST_SKIP() << said;
  EXPECT_EQ(said, root + "/Art");
}

TEST_F(PosixFileSystemTest, TheRootThatMayNotBeWrittenIsToldApartAsTheDataDirectory) {
  // Root may write in any directory: the files are looked at as the board's user.
  make_tree("lastcall.dat: a call\nart/\n");
  set_mode("lastcall.dat", 0666);
  set_mode("art", 0555);
  ASSERT_EQ(chmod(root_.c_str(), 0555), 0);
  const std::string said = in_child([&] {
    if (geteuid() == 0 && !become(41001, 41001, {}))
      return std::string("skip: cannot become another user");
    PosixFileSystem files(root_);
    auto code = [](const Status& status) {
      return status.ok() ? std::string("ok")
                         : std::to_string(static_cast<int>(status.error().code));
    };
    auto open = [&](const char* path) {
      auto file = files.open_output(path);
      return file.ok() ? std::string("ok")
                       : std::to_string(static_cast<int>(file.error().code));
    };
    auto append = files.open_append("lastcall.dat");
    return code(files.check_directory(".")) + " " + code(files.check_directory("art")) +
           " " + code(files.check_output("date.dat")) + " " +
           code(files.check_output("art/TODAY.TXT")) + " " + open("date.dat") + " " +
           open("art/TODAY.TXT") + " " + code(files.create_directory("history")) + " " +
           code(files.rename("lastcall.dat", "yestcall.dat")) + " " +
           (append.ok() ? "appends" : "no append");
  });
  ASSERT_EQ(chmod(root_.c_str(), 0700), 0);
  set_mode("art", 0755);
  if (said.starts_with("skip: ")) GTEST_SKIP() << said;
  const std::string root =
      std::to_string(static_cast<int>(ErrorCode::kDataDirectoryDenied));
  const std::string other = std::to_string(static_cast<int>(ErrorCode::kAccessDenied));
  EXPECT_EQ(said, root + " " + other + " " + root + " " + other + " " + root + " " +
                      other + " " + root + " " + root + " appends");
}

TEST_F(PosixFileSystemTest, CopyFromTakesTheInputFromWhereItStands) {
  // Long enough for the kernel's copy to take several steps, to cross the blocks
  // of a copy made by the program, and to be handed to the disk while it is made.
  std::string log;
  for (int i = 0; log.size() < 3 * 1024 * 1024; ++i)
    log += "line " + std::to_string(i) + "\r\n";
  make_file("log", log);
  PosixFileSystem files(root_);
  const struct {
    std::size_t skip;    // read from the input before the copy
    std::size_t length;  // copied
  } cases[] = {{0, 0}, {0, log.size()}, {10, 200000}, {5, log.size() - 5}};
  for (const auto& c : cases) {
    auto input = files.open_input("log");
    ASSERT_TRUE(input.ok());
    std::string skipped(c.skip, '\0');
    if (c.skip > 0) {
      ASSERT_EQ((*input)->read({skipped.data(), c.skip}).value(), c.skip);
    }
    auto output = files.open_output("copy");
    ASSERT_TRUE(output.ok());
    ASSERT_TRUE((*output)->write("head\r\n").ok());
    ASSERT_TRUE((*output)->copy_from(**input, c.length).ok()) << c.skip;
    ASSERT_TRUE((*output)->commit().ok());
    EXPECT_EQ(bytes_of("copy"), "head\r\n" + log.substr(c.skip, c.length))
        << c.skip << " " << c.length;
  }
}

TEST_F(PosixFileSystemTest, CopyFromAShorterInputFailsAndLeavesTheOldFile) {
  make_file("log", "short\r\n");
  make_file("copy", "old\r\n");
  PosixFileSystem files(root_);
  auto input = files.open_input("log");
  auto output = files.open_output("copy");
  ASSERT_TRUE(input.ok() && output.ok());
  Status copied = (*output)->copy_from(**input, 100);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), (Error{ErrorCode::kIoError, "file shrank while read"}));
  output->reset();
  EXPECT_EQ(tree(), "copy: old\r\n\nlog: short\r\n\n");  // and no temporary file
}

}  // namespace
}  // namespace zorva
