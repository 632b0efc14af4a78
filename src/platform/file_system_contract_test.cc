// What every FileSystem does, run on each implementation: the system's own (POSIX
// or Win32, whichever this build has) over a fresh temporary directory, and
// MemoryFileSystem. A case sets up its files through the implementation's Board
// and looks at them through the file system under test. What an implementation
// cannot do is said once, in its Board's Differences, with the reason there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/memory_file_system.h"
#include "tests/test_system.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_file_system.h"
#include "platform/win32_text.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/check_file_system.h"
#include "platform/posix_file_system.h"
#endif

namespace zorva {
namespace {

using namespace std::chrono_literals;

// What an implementation cannot do, so that the cases that need it pass it by.
struct Differences {
  bool case_variants = true;        // two names that differ only in case, side by side
  bool dot_components = true;       // "." and ".." in a path, and "//"
  bool symbolic_links = true;       // symbolic links, followed and kept
  bool permission_bits = true;      // a file's mode, kept by a replacement
  bool read_only_files = true;      // a file that may not be written, refused
  bool special_files = true;        // FIFOs, which must not be opened
  bool missing_directories = true;  // a write into a missing directory fails
  bool short_temporary_names = true;  // the temporary name of a name too long for it
  bool lock_waits = true;             // a lock released during the wait is taken
};

// The files of one case, set up beneath the file system under test. Paths are
// relative to its root, with "/" between components.
class Board {
 public:
  virtual ~Board() = default;

  virtual FileSystem& files() = 0;
  virtual Differences differences() const = 0;

  // A file of `contents`, in a directory that is made when missing.
  virtual void make_file(const std::string& path, const std::string& contents) = 0;
  virtual void make_directory(const std::string& path) = 0;
  // A symbolic link at `path` to `target`, as written, or to the path under the
  // root of a `target` that starts with "/" (symbolic_links).
  virtual void make_link(const std::string&, const std::string&) {}
  // Where the symbolic link at `path` leads, as make_link takes it; nothing when
  // none stands there.
  virtual std::optional<std::string> link_target(const std::string&) { return {}; }
  // The file at `path` may no longer be written (read_only_files).
  virtual void make_read_only(const std::string&) {}
  virtual void set_mode(const std::string&, unsigned) {}  // permission_bits
  virtual unsigned mode_of(const std::string&) { return 0; }
  virtual void make_fifo(const std::string&) {}  // special_files
  // Another run takes the lock of the root; what is given releases it, from any
  // thread.
  virtual std::function<void()> hold_lock() = 0;
};

// A file system over a real directory that stands for the disk's own, as a view
// that reads through to it.
using View = std::function<std::unique_ptr<FileSystem>(FileSystem& disk)>;

// The root directory of a case on the disk, a fresh temporary one, and the
// system's own file system over it, or a view of that.
class DiskBoard : public Board {
 public:
  DiskBoard(std::unique_ptr<FileSystem> disk, const View& view, Differences can)
      : disk_(std::move(disk)), view_(view ? view(*disk_) : nullptr), can_(can) {}

  FileSystem& files() override { return view_ ? *view_ : *disk_; }
  Differences differences() const override { return can_; }

  std::function<void()> hold_lock() override {
    auto run = native();
    auto lock = std::make_shared<std::unique_ptr<DirectoryLock>>();
    auto held = run->lock_directory(0ms);
    EXPECT_TRUE(held.ok());
    if (held.ok()) *lock = std::move(*held);
    return [run, lock] { lock->reset(); };
  }

 protected:
  // Another run's file system over the same directory.
  virtual std::shared_ptr<FileSystem> native() const = 0;

  static std::string root_of(const TemporaryDirectory& directory) {
#ifdef _WIN32
    return board_from_wide(directory.path().wstring());
#else
    return directory.path().string();
#endif
  }

 private:
  std::unique_ptr<FileSystem> disk_;
  std::unique_ptr<FileSystem> view_;
  Differences can_;
};

#ifdef _WIN32
// Wine and Windows alike: one name per file whatever its case, and symbolic links
// only for an administrator or in developer mode (the Win32 suite tries them where
// it can); no permission bits but the read-only attribute; no FIFOs in a
// directory; and a name too long for ".zorva-new" after it is not replaced under a
// shorter temporary name.
constexpr Differences kWin32Differences = {.case_variants = false,
                                           .symbolic_links = false,
                                           .permission_bits = false,
                                           .special_files = false,
                                           .short_temporary_names = false};

class Win32Board : public DiskBoard {
 public:
  explicit Win32Board(const View& view = {}, Differences can = kWin32Differences)
      : Win32Board(std::make_unique<TemporaryDirectory>("zorva-contract-"), view, can) {
  }

  void make_file(const std::string& path, const std::string& contents) override {
    make_parents(path);
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written,
              nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, contents.size()) << path;
  }
  void make_directory(const std::string& path) override { make_parents(path + "/"); }
  void make_read_only(const std::string& path) override {
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY))
        << path;
  }

 protected:
  std::shared_ptr<FileSystem> native() const override {
    return std::make_shared<Win32FileSystem>(root_);
  }

 private:
  Win32Board(std::unique_ptr<TemporaryDirectory> directory, const View& view,
             Differences can)
      : DiskBoard(std::make_unique<Win32FileSystem>(root_of(*directory)), view, can),
        directory_(std::move(directory)),
        root_(root_of(*directory_)) {}

  std::wstring wide(const std::string& path) const {
    return wide_from_board(root_ + "\\" + path);
  }
  // Makes every directory above the last "/" of `path`.
  void make_parents(const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      CreateDirectoryW(wide(path.substr(0, slash)).c_str(), nullptr);
    }
  }

  std::unique_ptr<TemporaryDirectory> directory_;
  std::string root_;
};
#else
class PosixBoard : public DiskBoard {
 public:
  explicit PosixBoard(const View& view = {}, Differences can = {})
      : PosixBoard(std::make_unique<TemporaryDirectory>("zorva-contract-"), view, can) {
  }

  void make_file(const std::string& path, const std::string& contents) override {
    std::filesystem::create_directories(std::filesystem::path(at(path)).parent_path());
    std::ofstream file(at(path), std::ios::binary);
    file << contents;
    ASSERT_TRUE(file.good()) << path;
  }
  void make_directory(const std::string& path) override {
    std::filesystem::create_directories(at(path));
  }
  void make_link(const std::string& path, const std::string& target) override {
    std::filesystem::create_symlink(target.starts_with('/') ? root_ + target : target,
                                    at(path));
  }
  std::optional<std::string> link_target(const std::string& path) override {
    std::error_code failed;
    std::string target = std::filesystem::read_symlink(at(path), failed).string();
    if (failed) return std::nullopt;
    if (target.starts_with(root_ + "/")) target.erase(0, root_.size());
    return target;
  }
  void make_read_only(const std::string& path) override { set_mode(path, 0444); }
  void set_mode(const std::string& path, unsigned mode) override {
    ASSERT_EQ(chmod(at(path).c_str(), mode), 0) << path;
  }
  unsigned mode_of(const std::string& path) override {
    struct stat status {};
    if (stat(at(path).c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
  }
  void make_fifo(const std::string& path) override {
    ASSERT_EQ(mkfifo(at(path).c_str(), 0666), 0) << path;
  }

 protected:
  std::shared_ptr<FileSystem> native() const override {
    return std::make_shared<PosixFileSystem>(root_);
  }

 private:
  PosixBoard(std::unique_ptr<TemporaryDirectory> directory, const View& view,
             Differences can)
      : DiskBoard(std::make_unique<PosixFileSystem>(root_of(*directory)), view, can),
        directory_(std::move(directory)),
        root_(root_of(*directory_)) {}

  std::string at(const std::string& path) const { return root_ + "/" + path; }

  std::unique_ptr<TemporaryDirectory> directory_;
  std::string root_;
};
#endif

// In memory there are no symbolic links, no permission bits, no FIFOs and no
// limit to a name's length; every directory takes a written file, as the tests
// above it expect; a path names a file as written, "." components and all (only
// locate takes them away); and no time passes while a lock is waited for.
class MemoryBoard : public Board {
 public:
  FileSystem& files() override { return files_; }
  Differences differences() const override {
    Differences can;
    can.dot_components = false;
    can.symbolic_links = false;
    can.permission_bits = false;
    can.read_only_files = false;
    can.special_files = false;
    can.missing_directories = false;
    can.short_temporary_names = false;
    can.lock_waits = false;
    return can;
  }

  void make_file(const std::string& path, const std::string& contents) override {
    files_.add_file(path, contents);
  }
  void make_directory(const std::string& path) override {
    std::string made;
    for (std::size_t start = 0; start <= path.size();) {
      const std::size_t slash = std::min(path.find('/', start), path.size());
      made = path.substr(0, slash);
      ASSERT_TRUE(files_.create_directory(made).ok()) << made;
      start = slash + 1;
    }
  }
  std::function<void()> hold_lock() override {
    files_.hold_lock();
    return [this] { files_.restart(); };
  }

 private:
  MemoryFileSystem files_;
};

struct Implementation {
  const char* name;
  std::function<std::unique_ptr<Board>()> make;
};

const Implementation kImplementations[] = {
#ifdef _WIN32
    {"Win32", [] { return std::unique_ptr<Board>(std::make_unique<Win32Board>()); }},
#else
    {"Posix", [] { return std::unique_ptr<Board>(std::make_unique<PosixBoard>()); }},
    // The check's view of a board on the disk. It keeps every change in memory, so
    // what it has not written it reads from the disk; it differs in three ways:
    // a write through a symbolic link is kept under the link's own name, a file
    // it made or replaced has no permission bits of its own, and its lock is never
    // held by anyone, so that no wait for it ends in a release.
    {"CheckView",
     [] {
       Differences can;
       can.symbolic_links = false;
       can.permission_bits = false;
       can.lock_waits = false;
       return std::unique_ptr<Board>(std::make_unique<PosixBoard>(
           [](FileSystem& disk) {
             return std::unique_ptr<FileSystem>(
                 std::make_unique<CheckFileSystem>(disk));
           },
           can));
     }},
#endif
    {"Memory", [] { return std::unique_ptr<Board>(std::make_unique<MemoryBoard>()); }},
};

class FileSystemContract : public testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override {
    board_ = GetParam().make();
    can_ = board_->differences();
  }

  FileSystem& files() { return board_->files(); }

  // Makes the entries that `lines` describe, one a line as tree() writes them:
  // "dir/", "name: contents" (no line break in them), "name -> target".
  void make_tree(std::string_view lines) {
    while (!lines.empty()) {
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      const std::string line(lines.substr(0, end));
      lines.remove_prefix(std::min(end + 1, lines.size()));
      const std::size_t arrow = line.find(" -> ");
      const std::size_t colon = line.find(": ");
      if (line.ends_with('/')) {
        board_->make_directory(line.substr(0, line.size() - 1));
      } else if (arrow != std::string::npos) {
        board_->make_link(line.substr(0, arrow), line.substr(arrow + 4));
      } else {
        board_->make_file(line.substr(0, colon), line.substr(colon + 2));
      }
    }
  }

  // Every entry under the root as the file system under test lists and reads it,
  // one a line in byte order: a directory as "dir/", a file as "name: contents", a
  // symbolic link as "name -> target", anything that cannot be read as "name (an
  // error's message)".
  std::string tree() {
    std::vector<std::string> lines;
    add_lines("", lines);
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
  }

  // The whole file at `path` as the file system reads it, `chunk` bytes at a time;
  // the error's message when it cannot be opened or read.
  std::string read_whole(std::string_view path, std::size_t chunk = 512) {
    auto file = files().open_input(path);
    if (!file.ok()) return "open failed: " + file.error().message;
    return read_rest(**file, chunk);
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

  // Opens `path` to replace it, or to append to it, writes `pieces` and commits.
  Status write_file(std::string_view path, const std::vector<std::string>& pieces,
                    bool append = false) {
    auto file = append ? files().open_append(path) : files().open_output(path);
    if (!file.ok()) return file.error();
    for (const std::string& piece : pieces) {
      if (Status written = (*file)->write(piece); !written) return written;
    }
    return (*file)->commit();
  }

  std::vector<std::string> names_in(std::string_view directory) {
    std::vector<std::string> names;
    Status listed = files().list_directory(
        directory, [&names](std::string_view name) { names.emplace_back(name); });
    EXPECT_TRUE(listed.ok()) << directory << ": " << listed.error().message;
    std::sort(names.begin(), names.end());
    return names;
  }

  // Whether the directory of `path` lists its last component, exactly as written.
  bool listed(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : path.substr(0, slash);
    const std::vector<std::string> names = names_in(directory);
    return std::find(names.begin(), names.end(), path.substr(slash + 1)) != names.end();
  }

  std::unique_ptr<Board> board_;
  Differences can_;

 private:
  void add_lines(const std::string& directory, std::vector<std::string>& lines) {
    std::vector<std::string> names;
    (void)files().list_directory(
        directory.empty() ? "." : directory,
        [&names](std::string_view name) { names.emplace_back(name); });
    for (const std::string& name : names) {
      const std::string path = directory.empty() ? name : directory + "/" + name;
      if (auto target = board_->link_target(path)) {
        lines.push_back(path + " -> " + *target);
        continue;
      }
      if (files().list_directory(path, [](std::string_view) {}).ok()) {
        lines.push_back(path + "/");
        add_lines(path, lines);
        continue;
      }
      auto file = files().open_input(path);
      lines.push_back(file.ok() ? path + ": " + read_rest(**file, 4096)
                                : path + " (" + file.error().message + ")");
    }
  }
};

void PrintTo(const Implementation& implementation, std::ostream* out) {
  *out << implementation.name;
}

std::string name_of(const testing::TestParamInfo<Implementation>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryFileSystem, FileSystemContract,
                         testing::ValuesIn(kImplementations), name_of);

// The name rule.

TEST_P(FileSystemContract, APathIsFoundWhateverItsCase) {
  make_tree("Bbs/\nBbs/Node1/\nBbs/Node1/DOOR.SYS: door\n");
  for (const char* path :
       {"Bbs/Node1/DOOR.SYS", "bbs/node1/door.sys", "BBS/NODE1/Door.Sys"}) {
    EXPECT_EQ(read_whole(path), "door") << path;
  }
  if (can_.dot_components) {
    for (const char* path : {"./bbs/./node1/door.sys", "bbs/node1/../NODE1/door.sys",
                             "bbs//node1/door.sys"}) {
      EXPECT_EQ(read_whole(path), "door") << path;
    }
  }
  // A new file is made under the name as written, in the directory found.
  ASSERT_TRUE(write_file("BBS/NODE1/LastCall.dat", {"call"}).ok());
  ASSERT_TRUE(write_file("bbs/node1/log.txt", {"line"}, /*append=*/true).ok());
  EXPECT_EQ(tree(),
            "Bbs/\nBbs/Node1/\nBbs/Node1/DOOR.SYS: door\nBbs/Node1/LastCall.dat: call\n"
            "Bbs/Node1/log.txt: line\n");
}

TEST_P(FileSystemContract, TheExactNameComesFirstElseTheSmallestCaseVariant) {
  if (!can_.case_variants) GTEST_SKIP() << "one name per file, whatever its case";
  make_tree(
      "door.sys: door.sys\nDOOR.SYS: DOOR.SYS\nDoor.sys: Door.sys\n"
      "data/\nDATA/\nData/\ndata/node.dat: data\nDATA/node.dat: DATA\n"
      "Data/NODE.DAT: Data\n");
  static const struct {
    const char* path;
    const char* contents;
  } cases[] = {
      {"door.sys", "door.sys"},  {"DOOR.SYS", "DOOR.SYS"},  {"Door.sys", "Door.sys"},
      {"dOOR.SYS", "DOOR.SYS"},  {"door.SYS", "DOOR.SYS"},  {"data/node.dat", "data"},
      {"Data/node.dat", "Data"}, {"dATA/node.dat", "DATA"}, {"dATA/NODE.DAT", "DATA"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_whole(c.path), c.contents) << c.path;
  // A replacement takes the file that a read would.
  ASSERT_TRUE(write_file("dOOR.SYS", {"new"}).ok());
  EXPECT_EQ(read_whole("DOOR.SYS"), "new");
  EXPECT_EQ(read_whole("door.sys"), "door.sys");
}

// Reads.

TEST_P(FileSystemContract, AFileIsReadInBlocksOfAnySizeAndReadAgainAfterARewind) {
  std::string contents;
  for (int i = 0; i < 1500; ++i) contents += static_cast<char>(i % 256);
  make_tree("empty.dat: \n");
  board_->make_file("lastcall.dat", contents);
  for (std::size_t chunk : {1, 7, 512, 4096}) {
    SCOPED_TRACE(chunk);
    auto file = files().open_input("LASTCALL.DAT");
    ASSERT_TRUE(file.ok()) << file.error().message;
    EXPECT_EQ(read_rest(**file, chunk), contents);
    EXPECT_EQ(read_rest(**file, chunk), "");
    ASSERT_TRUE((*file)->rewind().ok());
    EXPECT_EQ(read_rest(**file, chunk), contents);
  }
  EXPECT_EQ(read_whole("empty.dat"), "");
}

TEST_P(FileSystemContract, AReadThatCannotOpenItsFileSaysWhy) {
  make_tree("Sub/\nSub/in.dat: in\nfile.txt: x\n");
  struct Case {
    const char* path;
    ErrorCode code;
  };
  std::vector<Case> cases = {
      {"missing.txt", ErrorCode::kNotFound},
      {"SUB/missing.txt", ErrorCode::kNotFound},
  };
  if (can_.missing_directories) {
    cases.push_back({"nodir/file.txt", ErrorCode::kPathNotFound});
    cases.push_back({"sub/nodir/file.txt", ErrorCode::kPathNotFound});
    // A file is no directory: nothing lies below it.
    cases.push_back({"FILE.TXT/x", ErrorCode::kPathNotFound});
  }
  for (const Case& c : cases) {
    auto file = files().open_input(c.path);
    ASSERT_FALSE(file.ok()) << c.path;
    EXPECT_EQ(file.error().code, c.code) << c.path << ": " << file.error().message;
  }
  EXPECT_EQ(files().open_input("").error(), empty_name());
  for (const char* directory : {"Sub", "sub"})
    EXPECT_EQ(files().open_input(directory).error(), not_regular()) << directory;
}

// Replacement.

// A replacement of the file at `path` by "new text": the entries before, after the
// commit and after it is abandoned instead.
struct ReplacementCase {
  const char* before;
  const char* path;
  const char* temporary;  // the new file's path until the commit
  const char* committed;
  const char* abandoned;
};

const ReplacementCase kReplacementCases[] = {
    {"", "today.txt", "today.txt.zorva-new", "today.txt: new text\n", ""},
    {"today.txt: old text, longer than the new\n", "today.txt", "today.txt.zorva-new",
     "today.txt: new text\n", "today.txt: old text, longer than the new\n"},
    {"TODAY.TXT: old\n", "today.txt", "TODAY.TXT.zorva-new", "TODAY.TXT: new text\n",
     "TODAY.TXT: old\n"},
    {"Bbs/\nBbs/Today.Txt: old\n", "BBS/TODAY.TXT", "Bbs/Today.Txt.zorva-new",
     "Bbs/\nBbs/Today.Txt: new text\n", "Bbs/\nBbs/Today.Txt: old\n"},
    // The temporary file of a run that was killed.
    {"today.txt.zorva-new: what a killed run had written so far\ntoday.txt: old\n",
     "today.txt", "today.txt.zorva-new", "today.txt: new text\n", "today.txt: old\n"},
    {"today.txt.zorva-new: what a killed run had written so far\n", "today.txt",
     "today.txt.zorva-new", "today.txt: new text\n", ""},
};

TEST_P(FileSystemContract, AReplacementTakesTheOldFilesPlaceOnCommitAndOnlyThen) {
  for (bool synced : {false, true}) {
    for (const ReplacementCase& c : kReplacementCases) {
      SCOPED_TRACE(testing::Message() << c.path << " over \"" << c.before << "\""
                                      << (synced ? ", synced" : ""));
      board_ = GetParam().make();
      make_tree(c.before);
      const std::string old = read_whole(c.path);
      auto file = files().open_output(c.path);
      ASSERT_TRUE(file.ok()) << file.error().message;
      ASSERT_TRUE((*file)->write("new ").ok());
      ASSERT_TRUE((*file)->write_both("te", "xt").ok());
      if (synced) {
        Status sync = (*file)->sync();
        EXPECT_TRUE(sync.ok()) << sync.error().message;
      }
      // Readers see the old file whole, and the new one stands under its
      // temporary name.
      EXPECT_EQ(read_whole(c.path), old);
      EXPECT_TRUE(listed(c.temporary));
      Status committed = (*file)->commit();
      EXPECT_TRUE(committed.ok()) << committed.error().message;
      EXPECT_EQ(tree(), c.committed);
      EXPECT_EQ((*file)->write("x").error(), not_open());
      EXPECT_EQ((*file)->sync().error(), not_open());
      EXPECT_EQ((*file)->commit().error(), not_open());
    }
  }
}

TEST_P(FileSystemContract, AnAbandonedReplacementLeavesTheOldFile) {
  for (const ReplacementCase& c : kReplacementCases) {
    SCOPED_TRACE(testing::Message() << c.path << " over \"" << c.before << "\"");
    board_ = GetParam().make();
    make_tree(c.before);
    {
      auto file = files().open_output(c.path);
      ASSERT_TRUE(file.ok()) << file.error().message;
      ASSERT_TRUE((*file)->write("new text").ok());
    }
    EXPECT_EQ(tree(), c.abandoned);
  }
}

TEST_P(FileSystemContract, ARefusedWriteChangesNothing) {
  make_tree("Sub/\nSub/in.txt: in\nfile.txt: x\nreadonly.txt: r\n");
  if (can_.read_only_files) board_->make_read_only("readonly.txt");
  const std::string before = tree();
  struct Case {
    const char* path;
    ErrorCode code;
  };
  std::vector<Case> cases = {
      {"", ErrorCode::kBadName},
      {"sub", ErrorCode::kAccessDenied},
      {"Sub", ErrorCode::kAccessDenied},
  };
  if (can_.missing_directories) {
    cases.push_back({"nodir/new.txt", ErrorCode::kPathNotFound});
    cases.push_back({"FILE.TXT/new.txt", ErrorCode::kPathNotFound});
  }
  if (can_.read_only_files) {
    cases.push_back({"readonly.txt", ErrorCode::kAccessDenied});
    cases.push_back({"READONLY.TXT", ErrorCode::kAccessDenied});
  }
  for (bool append : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << (append ? "append to " : "replace ") << c.path);
      auto file = append ? files().open_append(c.path) : files().open_output(c.path);
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(file.error().code, c.code) << file.error().message;
      EXPECT_EQ(tree(), before);
    }
  }
  EXPECT_EQ(files().open_output("sub").error(), not_regular());
}

TEST_P(FileSystemContract, AReplacementKeepsThePermissionBits) {
  if (!can_.permission_bits) GTEST_SKIP() << "no permission bits";
  for (unsigned mode : {0600u, 0604u, 0640u, 0755u}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    board_->make_file("today.txt", "old");
    board_->set_mode("today.txt", mode);
    ASSERT_TRUE(write_file("today.txt", {"new text"}).ok());
    EXPECT_EQ(board_->mode_of("today.txt"), mode);
    EXPECT_EQ(tree(), "today.txt: new text\n");
  }
}

TEST_P(FileSystemContract, ANameTooLongForTheTemporaryNameIsReplacedUnderAShortOne) {
  if (!can_.short_temporary_names) GTEST_SKIP() << "no limit, or no shorter name";
  // A directory takes names of up to 255 bytes: from 246 on, ".zorva-new" does not
  // fit after the name, and from 244 on, ".zorva-new-2" does not.
  for (std::size_t length : {243, 245, 246, 255}) {
    SCOPED_TRACE(length);
    board_ = GetParam().make();
    const std::string name = std::string(length - 4, 'b') + ".TXT";
    const auto temporary = [&](int attempt) {
      const std::string ordinary = replacement_path(name, attempt);
      return ordinary.size() <= 255 ? ordinary : short_replacement_path(name, attempt);
    };
    // What a killed run left is found and removed.
    make_tree(name + ": old\n" + temporary(1) + ": half\n");
    ASSERT_TRUE(files().remove_leftover(name).ok());
    EXPECT_EQ(tree(), name + ": old\n");
    ASSERT_TRUE(write_file(name, {"new"}).ok());
    EXPECT_EQ(tree(), name + ": new\n");
    // Something else under the first name is left alone, and the next one taken.
    board_ = GetParam().make();
    make_tree(name + ": new\n" + temporary(1) + "/\n" + temporary(2) + ": half\n");
    Status removed = files().remove_leftover(name);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(),
              (Error{ErrorCode::kAccessDenied, temporary(1) + ": not a regular file"}));
    auto file = files().open_output(name);
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE((*file)->write("newer").ok());
    EXPECT_TRUE(listed(temporary(2)));
    ASSERT_TRUE((*file)->commit().ok());
    std::vector<std::string> left = {temporary(1) + "/\n", name + ": newer\n"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(tree(), left[0] + left[1]);
  }
  // Each long name has a temporary name of its own.
  board_ = GetParam().make();
  const std::string first = std::string(250, 'b') + "1";
  const std::string second = std::string(250, 'b') + "2";
  make_tree(first + ": one\n" + second + ": two\n" + short_replacement_path(second) +
            ": half\n");
  const std::string before = tree();
  ASSERT_TRUE(files().remove_leftover(first).ok());
  EXPECT_EQ(tree(), before);
}

TEST_P(FileSystemContract, AReplacementFollowsASymbolicLinkAndKeepsIt) {
  if (!can_.symbolic_links) GTEST_SKIP() << "no symbolic links";
  static const struct {
    const char* before;
    const char* path;
    const char* after;
  } cases[] = {
      {"data/\ndata/today.dat: old\ntoday.txt -> data/today.dat\n", "TODAY.TXT",
       "data/\ndata/today.dat: new text\ntoday.txt -> data/today.dat\n"},
      {"a.txt -> b.txt\nb.txt -> data/c.txt\ndata/\ndata/c.txt: old\n", "a.txt",
       "a.txt -> b.txt\nb.txt -> data/c.txt\ndata/\ndata/c.txt: new text\n"},
      {"data/\ndata/today.txt -> ../real.txt\nreal.txt: old\n", "data/today.txt",
       "data/\ndata/today.txt -> ../real.txt\nreal.txt: new text\n"},
      {"real.txt: old\ntoday.txt -> /real.txt\n", "today.txt",
       "real.txt: new text\ntoday.txt -> /real.txt\n"},
      // A link that leads nowhere yet: the file is made where it leads.
      {"today.txt -> made.txt\n", "today.txt",
       "made.txt: new text\ntoday.txt -> made.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " over \"" << c.before << "\"");
    board_ = GetParam().make();
    make_tree(c.before);
    ASSERT_TRUE(write_file(c.path, {"new text"}).ok());
    EXPECT_EQ(tree(), c.after);
  }
}

// The append.

// An append of "new\r\n" to calls.log: the file before (nothing when it is missing)
// and after the commit.
struct AppendCase {
  std::optional<std::string> before;
  std::string committed;
};

const AppendCase kAppendCases[] = {
    {std::nullopt, "new\r\n"},
    {"", "new\r\n"},
    {"old\r\n", "old\r\nnew\r\n"},
    {"old\r\n\x1a", "old\r\nnew\r\n"},
    // The bytes after the 26 that the new ones do not reach stay.
    {"old\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a", "oldnew\r\n\x1a\x1a\x1a"},
    {"one\x1atwo three\x1a", "onenew\r\nthree\x1a"},
    // A 26 at the first of the last 128 bytes counts; one before them does not.
    {"\x1a" + std::string(127, 'x'), "new\r\n" + std::string(123, 'x')},
    {"\x1a" + std::string(128, 'x'), "\x1a" + std::string(128, 'x') + "new\r\n"},
    {std::string(300, 'y') + "\x1a", std::string(300, 'y') + "new\r\n"},
};

TEST_P(FileSystemContract, AnAppendWritesAtTheEndOrOverTheFirst26OfTheLast128Bytes) {
  for (std::size_t i = 0; i < std::size(kAppendCases); ++i) {
    const AppendCase& c = kAppendCases[i];
    for (bool synced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "case " << i << (synced ? ", synced" : ""));
      board_ = GetParam().make();
      if (c.before) board_->make_file("Calls.Log", *c.before);
      auto file = files().open_append("calls.log");
      ASSERT_TRUE(file.ok()) << file.error().message;
      ASSERT_TRUE((*file)->write("ne").ok());
      if (synced) {
        ASSERT_TRUE((*file)->sync().ok());
      }
      ASSERT_TRUE((*file)->write("w\r\n").ok());
      EXPECT_TRUE((*file)->commit().ok());
      EXPECT_EQ(tree(),
                (c.before ? "Calls.Log: " : "calls.log: ") + c.committed + "\n");
    }
  }
}

TEST_P(FileSystemContract, AnAbandonedAppendPutsBackEveryByte) {
  for (std::size_t i = 0; i < std::size(kAppendCases); ++i) {
    const AppendCase& c = kAppendCases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    board_ = GetParam().make();
    if (c.before) board_->make_file("calls.log", *c.before);
    {
      auto file = files().open_append("calls.log");
      ASSERT_TRUE(file.ok()) << file.error().message;
      ASSERT_TRUE((*file)->write(std::string(200, 'n')).ok());
    }
    EXPECT_EQ(tree(), c.before ? "calls.log: " + *c.before + "\n" : "");
  }
}

TEST_P(FileSystemContract, AnAppendChangesNoOtherNameOfTheFile) {
  make_tree("log: calls\nkept/\n");
  if (can_.permission_bits) board_->set_mode("log", 0640);
  ASSERT_EQ(*files().add_name("log", "kept/day"), NewName::kLinked);
  for (const char* line : {"+one", "+two"})
    ASSERT_TRUE(write_file("log", {line}, /*append=*/true).ok());
  EXPECT_EQ(tree(), "kept/\nkept/day: calls\nlog: calls+one+two\n");
  EXPECT_NE(files().locate("log")->itself, files().locate("kept/day")->itself);
  if (can_.permission_bits) {
    EXPECT_EQ(board_->mode_of("log"), 0640u);
  }
  // An append given up puts back the log's own copy, the other name untouched.
  ASSERT_EQ(*files().add_name("log", "kept/next"), NewName::kLinked);
  {
    auto file = files().open_append("log");
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE((*file)->write("+half").ok());
  }
  EXPECT_EQ(tree(),
            "kept/\nkept/day: calls\nkept/next: calls+one+two\nlog: calls+one+two\n");
}

// Rename, new names and removal.

TEST_P(FileSystemContract, ARenameReplacesTheTarget) {
  static const struct {
    const char* before;
    const char* from;
    const char* to;
    const char* after;
  } cases[] = {
      {"new.dat: new\nold.dat: old\n", "new.dat", "old.dat", "old.dat: new\n"},
      {"new.dat: new\n", "new.dat", "made.dat", "made.dat: new\n"},
      {"NEW.DAT: new\nOld.Dat: old\n", "new.dat", "OLD.DAT", "Old.Dat: new\n"},
      {"Sub/\nnew.dat: new\n", "new.dat", "sub/new.dat", "Sub/\nSub/new.dat: new\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    board_ = GetParam().make();
    make_tree(c.before);
    Status renamed = files().rename(c.from, c.to);
    EXPECT_TRUE(renamed.ok()) << renamed.error().message;
    EXPECT_EQ(tree(), c.after);
  }
}

TEST_P(FileSystemContract, ARenameMovesTheFilesThatLinksAtBothEndsLeadTo) {
  if (!can_.symbolic_links) GTEST_SKIP() << "no symbolic links";
  static const struct {
    const char* before;
    const char* from;
    const char* to;
    const char* after;
  } cases[] = {
      {"data/\ndata/real.dat: old\nlink.dat -> data/real.dat\nnew.dat: new\n",
       "new.dat", "link.dat", "data/\ndata/real.dat: new\nlink.dat -> data/real.dat\n"},
      {"data/\ndata/today.dat: calls\nlastcall.dat -> data/today.dat\n", "lastcall.dat",
       "yestcall.dat", "data/\nlastcall.dat -> data/today.dat\nyestcall.dat: calls\n"},
      {"data/\ndata/today.dat: calls\ndata/yesterday.dat: old\n"
       "lastcall.dat -> data/today.dat\nyestcall.dat -> /data/yesterday.dat\n",
       "LASTCALL.DAT", "yestcall.dat",
       "data/\ndata/yesterday.dat: calls\nlastcall.dat -> data/today.dat\n"
       "yestcall.dat -> /data/yesterday.dat\n"},
      {"data/\ndata/today.dat: calls\nlastcall.dat -> today.lnk\n"
       "today.lnk -> data/today.dat\n",
       "lastcall.dat", "yestcall.dat",
       "data/\nlastcall.dat -> today.lnk\ntoday.lnk -> data/today.dat\n"
       "yestcall.dat: calls\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    board_ = GetParam().make();
    make_tree(c.before);
    Status renamed = files().rename(c.from, c.to);
    EXPECT_TRUE(renamed.ok()) << renamed.error().message;
    EXPECT_EQ(tree(), c.after);
  }
}

TEST_P(FileSystemContract, ARefusedRenameChangesNothing) {
  make_tree("Sub/\nSub/in.dat: in\nfile.dat: file\nnew.dat: new\nreadonly.dat: old\n");
  if (can_.read_only_files) board_->make_read_only("readonly.dat");
  const std::string before = tree();
  struct Case {
    const char* from;
    const char* to;
    ErrorCode code;
  };
  std::vector<Case> cases = {
      {"missing.dat", "file.dat", ErrorCode::kNotFound},
      {"SUB/missing.dat", "file.dat", ErrorCode::kNotFound},
      {"new.dat", "sub", ErrorCode::kAccessDenied},
      {"sub", "file.dat", ErrorCode::kAccessDenied},
      {"", "file.dat", ErrorCode::kBadName},
      {"new.dat", "", ErrorCode::kBadName},
  };
  if (can_.missing_directories) {
    cases.push_back({"new.dat", "nodir/new.dat", ErrorCode::kPathNotFound});
  }
  if (can_.read_only_files) {
    cases.push_back({"new.dat", "READONLY.DAT", ErrorCode::kAccessDenied});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    Status renamed = files().rename(c.from, c.to);
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().code, c.code) << renamed.error().message;
    EXPECT_EQ(tree(), before);
  }
  EXPECT_EQ(files().rename("new.dat", "sub").error(), not_regular());
}

TEST_P(FileSystemContract, AddNameLinksTheFileAndNeverReplacesAnything) {
  static const struct {
    const char* before;
    const char* from;
    const char* to;
    NewName made;
    const char* after;
    bool symbolic_links = false;  // the case needs them
  } cases[] = {
      {"log: calls\nkept/\n", "log", "kept/day", NewName::kLinked,
       "kept/\nkept/day: calls\nlog: calls\n"},
      {"real: calls\nlog -> real\nkept/\n", "log", "kept/day", NewName::kLinked,
       "kept/\nkept/day: calls\nlog -> real\nreal: calls\n", true},
      {"log: calls\nkept/\nkept/day -> nowhere\n", "log", "kept/day", NewName::kTaken,
       "kept/\nkept/day -> nowhere\nlog: calls\n", true},
      {"LOG: calls\nKept/\n", "log", "kept/day", NewName::kLinked,
       "Kept/\nKept/day: calls\nLOG: calls\n"},
      {"log: calls\nkept/day: other\n", "log", "kept/day", NewName::kTaken,
       "kept/\nkept/day: other\nlog: calls\n"},
      {"log: calls\nkept/DAY: other\n", "log", "kept/day", NewName::kTaken,
       "kept/\nkept/DAY: other\nlog: calls\n"},
      {"log: calls\nkept/day/\nkept/day/in: x\n", "log", "kept/day", NewName::kTaken,
       "kept/\nkept/day/\nkept/day/in: x\nlog: calls\n"},
  };
  for (const auto& c : cases) {
    if (c.symbolic_links && !can_.symbolic_links) continue;
    SCOPED_TRACE(c.before);
    board_ = GetParam().make();
    make_tree(c.before);
    Result<NewName> added = files().add_name(c.from, c.to);
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(*added, c.made);
    EXPECT_EQ(tree(), c.after);
    if (c.made == NewName::kLinked) {
      EXPECT_EQ(files().locate(c.to)->itself, files().locate(c.from)->itself);
    }
  }

  board_ = GetParam().make();
  make_tree("log: calls\nkept/\nsub/\nsub/in: x\n");
  const std::string before = tree();
  static const struct {
    const char* from;
    const char* to;
    ErrorCode code;
  } refused[] = {
      {"missing", "kept/day", ErrorCode::kNotFound},
      {"log", "gone/day", ErrorCode::kPathNotFound},
      {"log", "log/day", ErrorCode::kPathNotFound},
      {"sub", "kept/day", ErrorCode::kAccessDenied},
      {"", "kept/day", ErrorCode::kBadName},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    Result<NewName> added = files().add_name(c.from, c.to);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code, c.code) << added.error().message;
    EXPECT_EQ(tree(), before);
  }
}

TEST_P(FileSystemContract, OnlyFilesAreRemovedWhateverTheirPermission) {
  make_tree("Hist/\nHist/a: a\nHist/b: b\nHist/sub/\nHist/sub/in: x\nfile: f\n");
  if (can_.read_only_files) board_->make_read_only("Hist/b");
  if (can_.symbolic_links) {
    // A link is not followed, and not removed.
    board_->make_link("Hist/link", "a");
    EXPECT_EQ(files().remove_file("hist/link").error(), not_regular());
    EXPECT_EQ(board_->link_target("Hist/link"), "a");
  }
  EXPECT_EQ(files().remove_file("hist/sub").error(), not_regular());
  EXPECT_EQ(files().remove_file("hist/gone").error().code, ErrorCode::kNotFound);
  EXPECT_EQ(files().remove_file("").error(), empty_name());
  // Each file removed as it is listed.
  ASSERT_TRUE(files()
                  .list_directory("HIST",
                                  [this](std::string_view name) {
                                    if (name == "sub" || name == "link") return;
                                    Status removed = files().remove_file(
                                        "hist/" + std::string(name));
                                    EXPECT_TRUE(removed.ok()) << name;
                                  })
                  .ok());
  EXPECT_EQ(tree(),
            std::string(can_.symbolic_links ? "Hist/\nHist/link -> a\n" : "Hist/\n") +
                "Hist/sub/\nHist/sub/in: x\nfile: f\n");
}

TEST_P(FileSystemContract, WhatAnInterruptedReplacementLeftIsRemoved) {
  static const struct {
    const char* before;
    const char* path;
    const char* after;
  } cases[] = {
      {"today.txt.zorva-new: half\ntoday.txt: old\n", "today.txt", "today.txt: old\n"},
      {"TODAY.TXT.zorva-new: half\nTODAY.TXT: old\n", "today.txt", "TODAY.TXT: old\n"},
      {"today.txt: old\n", "today.txt", "today.txt: old\n"},
      {"", "nodir/today.txt", ""},
      // Beside the file that a link leads to.
      {"data/\ndata/real.txt.zorva-new: half\ndata/real.txt: old\n"
       "today.txt -> data/real.txt\n",
       "today.txt", "data/\ndata/real.txt: old\ntoday.txt -> data/real.txt\n"},
  };
  for (const auto& c : cases) {
    if (std::string_view(c.before).find(" -> ") != std::string_view::npos &&
        !can_.symbolic_links)
      continue;
    SCOPED_TRACE(testing::Message() << c.path << " over \"" << c.before << "\"");
    board_ = GetParam().make();
    make_tree(c.before);
    Status removed = files().remove_leftover(c.path);
    EXPECT_TRUE(removed.ok()) << removed.error().message;
    EXPECT_EQ(tree(), c.after);
  }
}

TEST_P(FileSystemContract, ADirectoryInTheTemporaryFilesPlaceIsLeftAlone) {
  make_tree("TODAY.TXT: old\nTODAY.TXT.zorva-new/\nTODAY.TXT.zorva-new/in: x\n");
  auto file = files().open_output("today.txt");
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->write("new").ok());
  EXPECT_TRUE(listed(replacement_path("TODAY.TXT", 2)));
  ASSERT_TRUE((*file)->commit().ok());
  // What a killed run left under the next name goes; the directory stays, and is
  // reported.
  board_->make_file(replacement_path("TODAY.TXT", 2), "half");
  Status removed = files().remove_leftover("today.txt");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error(), (Error{ErrorCode::kAccessDenied,
                                    "TODAY.TXT.zorva-new: not a regular file"}));
  EXPECT_EQ(tree(),
            "TODAY.TXT.zorva-new/\nTODAY.TXT.zorva-new/in: x\nTODAY.TXT: new\n");
}

// Directories.

TEST_P(FileSystemContract, DirectoriesAreMadeOnceAndListed) {
  make_tree("Hist/\nHist/a: a\nHist/sub/\nHist/sub/in: x\nfile: f\n");
  EXPECT_TRUE(files().create_directory("hist").ok());
  EXPECT_TRUE(files().create_directory("new").ok());
  EXPECT_TRUE(files().create_directory("new").ok());
  EXPECT_TRUE(files().create_directory("NEW/deeper").ok());
  EXPECT_EQ(files().create_directory("file").error(), not_directory());
  EXPECT_EQ(files().create_directory("").error(), empty_name());
  if (can_.missing_directories) {
    EXPECT_EQ(files().create_directory("gone/new").error().code,
              ErrorCode::kPathNotFound);
  }
  EXPECT_EQ(names_in("HIST"), (std::vector<std::string>{"a", "sub"}));
  // The listing tells a regular file from a directory.
  std::map<std::string, EntryKind> kinds;
  ASSERT_TRUE(
      files()
          .list_directory_kinds("hist",
                                [&kinds](std::string_view name, EntryKind kind) {
                                  kinds[std::string(name)] = kind;
                                })
          .ok());
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"a", EntryKind::kRegularFile},
                                                     {"sub", EntryKind::kOther}}));
  EXPECT_EQ(names_in("new"), std::vector<std::string>{"deeper"});
  EXPECT_EQ(names_in("new/deeper"), std::vector<std::string>{});
  auto nothing = [](std::string_view) {};
  EXPECT_EQ(files().list_directory("gone", nothing).error().code, ErrorCode::kNotFound);
  EXPECT_EQ(files().list_directory("file", nothing).error(), not_directory());
  EXPECT_TRUE(files().check_directory(".").ok());
  EXPECT_TRUE(files().check_directory("new/DEEPER").ok());
  EXPECT_EQ(files().check_directory("file").error(), not_directory());
  EXPECT_EQ(files().check_directory("gone").error().code, ErrorCode::kPathNotFound);
}

// Where a path leads.

TEST_P(FileSystemContract, LocateTellsPathsOfOneFileApart) {
  make_tree(
      "data/\ndata/date.dat: 07-14-1995\ndata/sub/\ndata/sub/in: x\n"
      "other/\nother/date.dat: 07-13-1995\n");
  ASSERT_EQ(*files().add_name("data/date.dat", "data/hard"), NewName::kLinked);
  static const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"data/date.dat", "data/date.dat", true},
      {"data/DATE.DAT", "data/date.dat", true},
      {"data/./DATE.DAT", "DATA/date.dat", true},
      {"data/sub/../date.dat", "data/date.dat", true},
      // Neither is there yet: the name rule would find one as the other.
      {"data/YESTCALL.DAT", "data/yestcall.dat", true},
      {"data/sub/x.txt", "DATA/SUB/X.TXT", true},
      {"other/date.dat", "data/date.dat", false},
      {"data/date.dat.zorva-new", "data/date.dat", false},
      {"data/sub", "data/date.dat", false},
      // A second name of the file is a place of its own: a replacement of either
      // name leaves the other as it was.
      {"data/hard", "data/date.dat", false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.a) + " and " + c.b;
    Result<FilePlace> a = files().locate(c.a);
    Result<FilePlace> b = files().locate(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << what;
    EXPECT_EQ(same_place(*a, *b), c.same) << what;
  }
  // What stands at a place: the file, or the directory that holds another place.
  const FilePlace date = *files().locate("data/date.dat");
  EXPECT_EQ(date.name, "date.dat");
  EXPECT_TRUE(date.itself.has_value());
  EXPECT_EQ(files().locate("data/hard")->itself, date.itself);
  EXPECT_EQ(files().locate("data/sub")->itself,
            files().locate("data/sub/x")->directory);
  EXPECT_EQ(files().locate("data/missing.dat")->itself, std::nullopt);
  EXPECT_EQ(files().locate("").error(), empty_name());
  if (can_.missing_directories) {
    for (const char* path : {"data/gone/date.dat", "data/date.dat/x"}) {
      EXPECT_EQ(files().locate(path).error().code, ErrorCode::kPathNotFound) << path;
    }
  }
  // A file keeps what it is when it is renamed.
  ASSERT_TRUE(files().rename("data/date.dat", "data/moved.dat").ok());
  EXPECT_EQ(files().locate("data/moved.dat")->itself, date.itself);
}

// Symbolic links are followed as a replacement follows them.
TEST_P(FileSystemContract, AListingTellsASymbolicLinkFromTheFileItLeadsTo) {
  if (!can_.symbolic_links) GTEST_SKIP() << "no symbolic links";
  make_tree("hist/\nhist/a: a\nhist/to-a -> a\nhist/gone -> nothing\n");
  std::map<std::string, EntryKind> kinds;
  ASSERT_TRUE(
      files()
          .list_directory_kinds("hist",
                                [&kinds](std::string_view name, EntryKind kind) {
                                  kinds[std::string(name)] = kind;
                                })
          .ok());
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"a", EntryKind::kRegularFile},
                                                     {"gone", EntryKind::kOther},
                                                     {"to-a", EntryKind::kOther}}));
}

TEST_P(FileSystemContract, LocateFollowsSymbolicLinks) {
  if (!can_.symbolic_links) GTEST_SKIP() << "no symbolic links";
  make_tree(
      "data/\ndata/date.dat: 07-14-1995\ndata/sub/\ndata/to-date -> date.dat\n"
      "data/to-yestcall -> yestcall.dat\ndata/to-sub -> sub\n"
      "data/absolute -> /data/date.dat\n");
  static const struct {
    const char* a;
    const char* b;
  } cases[] = {
      {"data/to-sub/../date.dat", "data/date.dat"},
      {"data/to-date", "data/date.dat"},
      {"data/absolute", "data/date.dat"},
      {"data/to-yestcall", "data/Yestcall.dat"},
      {"data/to-sub/x.txt", "data/sub/X.TXT"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.a) + " and " + c.b;
    Result<FilePlace> a = files().locate(c.a);
    Result<FilePlace> b = files().locate(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << what;
    EXPECT_TRUE(same_place(*a, *b)) << what;
  }
  EXPECT_EQ(files().locate("data/to-yestcall")->itself, std::nullopt);
}

// The lock.

TEST_P(FileSystemContract, TheLockShutsOutAnotherRunUntilItIsReleased) {
  // Looking makes no lock file.
  EXPECT_EQ(files().lock_held().value(), false);
  EXPECT_EQ(tree(), "");
  {
    auto mine = files().lock_directory(0ms);
    ASSERT_TRUE(mine.ok()) << mine.error().message;
  }
  const std::function<void()> release = board_->hold_lock();
  EXPECT_EQ(files().lock_held().value(), true);
  auto refused = files().lock_directory(50ms);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), lock_timeout(50ms));
  release();
  EXPECT_EQ(files().lock_held().value(), false);
  auto taken = files().lock_directory(0ms);
  EXPECT_TRUE(taken.ok()) << taken.error().message;
}

TEST_P(FileSystemContract, ALockReleasedDuringTheWaitIsTaken) {
  if (!can_.lock_waits) GTEST_SKIP() << "no time passes";
  const std::function<void()> release = board_->hold_lock();
  std::thread holder([&release] {
    std::this_thread::sleep_for(30ms);
    release();
  });
  auto taken = files().lock_directory(60s);
  holder.join();
  EXPECT_TRUE(taken.ok()) << taken.error().message;
}

TEST_P(FileSystemContract, ALockFileThatIsNoRegularFileIsRefused) {
  make_tree("zorva.lck/\nzorva.lck/in: x\n");
  const Error refused{ErrorCode::kAccessDenied, "zorva.lck: not a regular file"};
  auto lock = files().lock_directory(0ms);
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error(), refused);
  ASSERT_FALSE(files().lock_held().ok());
  EXPECT_EQ(files().lock_held().error(), refused);
}

// What is not a regular file.

TEST_P(FileSystemContract, AFifoIsNeitherReadNorWrittenNorWaitedFor) {
  if (!can_.special_files) GTEST_SKIP() << "no FIFOs in a directory";
  make_tree("file.dat: file\n");
  board_->make_fifo("data.fifo");
  const std::string before = tree();
  // A FIFO opened would wait for a writer or a reader: each answers at once.
  EXPECT_EQ(files().open_input("DATA.FIFO").error(), not_regular());
  EXPECT_EQ(files().open_output("data.fifo").error(), not_regular());
  EXPECT_EQ(files().open_append("data.fifo").error(), not_regular());
  EXPECT_EQ(files().rename("file.dat", "data.fifo").error(), not_regular());
  EXPECT_EQ(files().rename("data.fifo", "file.dat").error(), not_regular());
  EXPECT_EQ(files().remove_file("data.fifo").error(), not_regular());
  EXPECT_EQ(files().add_name("data.fifo", "other").error(), not_regular());
  EXPECT_EQ(files().check_output("data.fifo").error(), not_regular());
  EXPECT_EQ(tree(), before);
}

// What a write would meet, told without writing.

TEST_P(FileSystemContract, WhatAWriteWouldMeetIsToldWithoutWriting) {
  make_tree("Art/\nArt/in: x\ntoday.txt: old\nlocked.txt: kept\n");
  if (can_.read_only_files) board_->make_read_only("locked.txt");
  const std::string before = tree();
  EXPECT_TRUE(files().check_output("TODAY.TXT").ok());
  EXPECT_TRUE(files().check_output("art/BULLETIN.TXT").ok());
  EXPECT_EQ(files().check_output("art").error(), not_regular());
  if (can_.read_only_files) {
    EXPECT_EQ(files().check_output("locked.txt").error().code,
              ErrorCode::kAccessDenied);
  }
  if (can_.missing_directories) {
    EXPECT_EQ(files().check_output("nodir/TODAY.TXT").error().code,
              ErrorCode::kPathNotFound);
  }
  EXPECT_EQ(tree(), before);
}

}  // namespace
}  // namespace zorva
