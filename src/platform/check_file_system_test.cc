/*
 * Checks that a CheckFileSystem takes changes and shows their result while the disk under it stays
 * as it was. Three tests lay the view over a MemoryFileSystem, act through the view, then check
 * what it shows, records or refuses; two of them also compare the disk with a snapshot taken
 * before the first step. The last test, left out on Windows, puts the same paths to the view and
 * to a PosixFileSystem on a real directory and wants the same answer from both.
 */
#include "platform/check_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/posix_file_system.h"
#include "tests/test_system.h"
#endif

namespace zorva {
namespace {

using namespace std::chrono_literals;
using Kind = ViewChange::Kind;

}  // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace of ViewChange, which does
// not look into an unnamed namespace; that is why the unnamed one is closed around it. Without it
// a failed comparison would print the raw bytes of each change.
void PrintTo(const ViewChange& change, std::ostream* out) {
  *out << "{" << static_cast<int>(change.kind) << ", " << change.path << ", "
       << change.to << ", " << change.existed << "}";
}

namespace {

// A failure comes back as its message in parentheses, so one EXPECT_EQ can check either the bytes
// or the refusal, such as "(No such file or directory)". The error's code is lost here; tests that
// need it compare the Error itself.
std::string read_all(FileSystem& files, std::string_view path) {
  auto file = files.open_input(path);
  if (!file) return "(" + file.error().message + ")";
  std::string all;
  char block[7];  // small, so that reads cross from the disk's bytes to the view's
  for (;;) {
    Result<std::size_t> got = (*file)->read(block);
    if (!got) return "(" + got.error().message + ")";
    // A read of zero bytes is the end of the file; a short read is not, and the loop goes on.
    if (*got == 0) return all;
    all.append(block, *got);
  }
}

// Opens, writes and commits, and returns the first failure. When the write fails, the file is
// dropped without a commit.
Status write_file(FileSystem& files, std::string_view path, std::string_view bytes,
                  bool append = false) {
  auto file = append ? files.open_append(path) : files.open_output(path);
  if (!file) return file.error();
  if (Status written = (*file)->write(bytes); !written) return written;
  return (*file)->commit();
}

std::vector<std::string> listed(FileSystem& files, std::string_view directory) {
  std::vector<std::string> names;
  // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile in a
  // function that returns a vector.
  EXPECT_TRUE(
      files
          .list_directory(directory,
                          [&](std::string_view name) { names.emplace_back(name); })
          .ok());
  // Sorted by byte value, so that no test leans on the listing's order; capitals come before small
  // letters, as "TODAY.TXT" before "history".
  std::sort(names.begin(), names.end());
  return names;
}

// Copies each path with its bytes, so comparing two snapshots finds added, removed, renamed and
// rewritten files.
std::map<std::string, std::string> snapshot(const MemoryFileSystem& files) {
  std::map<std::string, std::string> all;
  for (const auto& path : files.paths()) all[path] = *files.contents(path);
  return all;
}

TEST(CheckFileSystemTest, EveryChangeStaysInTheViewInTheOrderItWasMade) {
  MemoryFileSystem disk;
  disk.add_file("lastcall.dat", "one\r\n\x1a");
  disk.add_file("TODAY.TXT", "old");
  disk.add_file("today.txt.zorva-new", "left by a killed run");
  const auto before = snapshot(disk);
  CheckFileSystem view(disk);

  // Takes the name of the finished file, not of the leftover: the change recorded is the removal
  // of "today.txt.zorva-new".
  ASSERT_TRUE(view.remove_leftover("today.txt").ok());
  ASSERT_TRUE(write_file(view, "today.txt", "new").ok());
  // The append overwrites the end-of-file mark, as on the disk.
  ASSERT_TRUE(write_file(view, "LASTCALL.DAT", "two\r\n", /*append=*/true).ok());
  ASSERT_TRUE(view.create_directory("history").ok());
  // Both names now lead to the same bytes, so the rename of lastcall.dat below leaves the one in
  // history readable.
  ASSERT_EQ(*view.add_name("lastcall.dat", "history/19950714.dat"), NewName::kLinked);
  // A name already in use is an answer, not an error, and adds no change: the list below holds a
  // single kNamed.
  ASSERT_EQ(*view.add_name("lastcall.dat", "history/19950714.dat"), NewName::kTaken);
  ASSERT_TRUE(view.rename("lastcall.dat", "yestcall.dat").ok());
  // The rename has freed this name, so the append starts a new file: it holds only "three\r\n",
  // and its change says that no file existed, unlike the first append.
  ASSERT_TRUE(write_file(view, "lastcall.dat", "three\r\n", /*append=*/true).ok());
  // The returned lock is a temporary, gone at the end of this statement. The view still lists
  // zorva.lck and reports locked() afterwards.
  ASSERT_TRUE(view.lock_directory(30s).ok());

  EXPECT_EQ(read_all(view, "TODAY.TXT"), "new");
  EXPECT_EQ(read_all(view, "yestcall.dat"), "one\r\ntwo\r\n");
  EXPECT_EQ(read_all(view, "HISTORY/19950714.DAT"), "one\r\ntwo\r\n");
  EXPECT_EQ(read_all(view, "lastcall.dat"), "three\r\n");
  EXPECT_EQ(read_all(view, "today.txt.zorva-new"), "(No such file or directory)");
  EXPECT_EQ(listed(view, "."),
            (std::vector<std::string>{"TODAY.TXT", "history", "lastcall.dat",
                                      "yestcall.dat", "zorva.lck"}));
  EXPECT_EQ(listed(view, "history"), std::vector<std::string>{"19950714.dat"});
  std::map<std::string, EntryKind> kinds;
  ASSERT_TRUE(view.list_directory_kinds(".",
                                        [&](std::string_view name, EntryKind kind) {
                                          kinds[std::string(name)] = kind;
                                        })
                  .ok());
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{
                       {"TODAY.TXT", EntryKind::kRegularFile},
                       {"history", EntryKind::kOther},
                       {"lastcall.dat", EntryKind::kRegularFile},
                       {"yestcall.dat", EntryKind::kRegularFile},
                       {"zorva.lck", EntryKind::kRegularFile},
                   }));
  // The order is checked as well as the content. Paths carry the spelling of the entry found, not
  // that of the call: writing "today.txt" is recorded as "TODAY.TXT".
  EXPECT_EQ(view.changes(),
            (std::vector<ViewChange>{
                {Kind::kRemoved, "today.txt.zorva-new", "", true},
                {Kind::kWritten, "TODAY.TXT", "", true},
                {Kind::kWritten, "lastcall.dat", "", true},
                {Kind::kDirectory, "history", "", false},
                {Kind::kNamed, "lastcall.dat", "history/19950714.dat", false},
                {Kind::kRenamed, "lastcall.dat", "yestcall.dat", false},
                {Kind::kWritten, "lastcall.dat", "", false},
                {Kind::kWritten, "zorva.lck", "", false},
            }));
  EXPECT_TRUE(view.locked());

  // The disk saw no change, and no lock.
  EXPECT_EQ(snapshot(disk), before);
  EXPECT_EQ(disk.changes(), 0);
  // The snapshot holds only files and bytes, so an attempt to lock the disk is looked for among
  // the names of its operations.
  for (const std::string& operation : disk.operation_names())
    EXPECT_FALSE(operation.starts_with("lock")) << operation;
}

TEST(CheckFileSystemTest, NamesFollowTheRuleOverTheDisksEntriesAndTheViewsTogether) {
  MemoryFileSystem disk;
  disk.add_file("Bbs/Today.Txt", "disk");
  disk.add_file("Data.txt", "upper");
  // Two files whose names differ only in case, so that the exact match and the fallback to a
  // variant can be told apart by their contents.
  disk.add_file("data.txt", "lower");
  CheckFileSystem view(disk);

  // A write finds the disk's entry, and the view keeps it under that spelling.
  ASSERT_TRUE(write_file(view, "BBS/TODAY.TXT", "view").ok());
  EXPECT_EQ(read_all(view, "bbs/today.txt"), "view");
  EXPECT_EQ(view.changes().back().path, "Bbs/Today.Txt");
  // A new file stands under the name as written, and is found by its case variants.
  ASSERT_TRUE(write_file(view, "bbs/New.Txt", "made").ok());
  EXPECT_EQ(view.changes().back().path, "Bbs/New.Txt");
  EXPECT_EQ(read_all(view, "BBS/NEW.TXT"), "made");
  // The exact name first; once the view removed it, the case variant.
  EXPECT_EQ(read_all(view, "data.txt"), "lower");
  ASSERT_TRUE(view.remove_file("data.txt").ok());
  EXPECT_EQ(read_all(view, "data.txt"), "upper");
  // A renamed file is found under its new name by the rule, and not under its old.
  ASSERT_TRUE(view.rename("DATA.TXT", "bbs/Moved.txt").ok());
  EXPECT_EQ(read_all(view, "BBS/MOVED.TXT"), "upper");
  // "data.txt" was removed and "Data.txt" renamed, so neither the exact name nor a case variant is
  // left to find.
  EXPECT_EQ(read_all(view, "Data.txt"), "(No such file or directory)");
  EXPECT_EQ(listed(view, "BBS"),
            (std::vector<std::string>{"Moved.txt", "New.Txt", "Today.Txt"}));
  // One file under two names is one place; a copy of its bytes is not.
  ASSERT_EQ(*view.add_name("bbs/moved.txt", "Twice.txt"), NewName::kLinked);
  // Compares the identity of the file behind each name, whatever the spelling used to reach it.
  EXPECT_EQ(view.locate("twice.txt")->itself, view.locate("BBS/moved.txt")->itself);
  EXPECT_NE(view.locate("twice.txt")->itself, view.locate("bbs/new.txt")->itself);
}

// Whether the lock could be had, as a Status.
Status locked(FileSystem& files) {
  // The lock object goes away when this function returns; only whether it could be taken is passed
  // on.
  Result<std::unique_ptr<DirectoryLock>> lock = files.lock_directory(30s);
  if (!lock) return lock.error();
  return {};
}

// Each case readies a fresh disk, runs one step through the view and expects the refusal given in
// the table, or success. Either way the disk must stay as prepared, and a refused step must leave
// no change recorded.
TEST(CheckFileSystemTest, TheDisksRefusalsAreTheViews) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  // The message is the same as in `denied` and only the code differs, so a test on the text alone
  // could not tell the two apart.
  const Error root_denied{ErrorCode::kDataDirectoryDenied, "Permission denied"};
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> prepare;
    std::function<Status(FileSystem&)> step;
    std::optional<Error> refused;  // nothing when the step works
  } cases[] = {
      {"a file that may not be written",
       [&](MemoryFileSystem& d) { d.fail_create("TODAY.TXT", denied); },
       [](FileSystem& f) { return write_file(f, "TODAY.TXT", "x"); }, denied},
      {"a new file in a directory that takes none",
       [](MemoryFileSystem& d) { d.deny_directory(""); },
       [](FileSystem& f) { return write_file(f, "new.txt", "x"); }, root_denied},
      {"an append to a file there, in that directory",
       [](MemoryFileSystem& d) { d.deny_directory(""); },
       [](FileSystem& f) { return write_file(f, "lastcall.dat", "x", true); },
       std::nullopt},
      {"a rename out of that directory",
       [](MemoryFileSystem& d) { d.deny_directory(""); },
       [](FileSystem& f) { return f.rename("lastcall.dat", "yestcall.dat"); },
       root_denied},
      {"a rename of a file that is not there", [](MemoryFileSystem&) {},
       [](FileSystem& f) { return f.rename("nothing.dat", "yestcall.dat"); },
       Error{ErrorCode::kNotFound, "No such file or directory"}},
      {"the lock's new file in that directory",
       [](MemoryFileSystem& d) { d.deny_directory(""); },
       [](FileSystem& f) { return locked(f); },
       Error{ErrorCode::kAccessDenied, "zorva.lck: Permission denied"}},
      {"the lock held by another run", [](MemoryFileSystem& d) { d.hold_lock(); },
       [](FileSystem& f) { return locked(f); }, lock_timeout(30s)},
      {"a second name in a folder that is missing", [](MemoryFileSystem&) {},
       [](FileSystem& f) {
         // Drops the NewName, so that the step fits the table's Status signature.
         Result<NewName> named = f.add_name("lastcall.dat", "history/1.dat");
         return named ? Status() : Status(named.error());
       },
       Error{ErrorCode::kPathNotFound, "No such file or directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem disk;
    disk.add_file("lastcall.dat", "one\r\n");
    // Runs before the snapshot and before the view exists, so the preparation counts as the disk's
    // starting state.
    c.prepare(disk);
    const auto before = snapshot(disk);
    CheckFileSystem view(disk);
    const Status done = c.step(view);
    if (c.refused) {
      ASSERT_FALSE(done.ok());
      EXPECT_EQ(done.error(), *c.refused);
      EXPECT_EQ(view.changes(), std::vector<ViewChange>{});
    } else {
      EXPECT_TRUE(done.ok()) << done.error().message;
    }
    EXPECT_EQ(snapshot(disk), before);
    EXPECT_EQ(disk.changes(), 0);
  }
}

#ifndef _WIN32
// No expected error is spelled out: the disk's own answer is the measure. Where mode bits do not
// bind the user, as for root, the disk's answers shift and the view has to follow them.
TEST(CheckFileSystemTest, OnTheDiskAWriteMeetsWhatTheDisksOwnWriteMeets) {
  const TemporaryDirectory directory("zorva-view-");
  const std::filesystem::path root = directory.path();
  auto make = [&](const std::string& path, const std::string& contents) {
    std::filesystem::create_directories((root / path).parent_path());
    // The stream is a temporary: it is closed, and its bytes written out, before the modes are
    // changed below.
    std::ofstream(root / path, std::ios::binary) << contents;
  };
  make("log.dat", "one\r\n");
  make("read-only.txt", "r");
  make("folder/in.txt", "in");
  make("shut/in.txt", "in");
  ASSERT_EQ(chmod((root / "read-only.txt").c_str(), 0444), 0);
  // A blocking open of a FIFO for writing waits for a reader, and there is none here, so such an
  // open would hang the test.
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0666), 0);
  // Without write permission the directory takes no new entry, while a file already in it can
  // still be opened for writing: "shut/new.txt" and "shut/in.txt" are the two sides of this.
  ASSERT_EQ(chmod((root / "shut").c_str(), 0555), 0);
  // The link's target does not exist. Creating through the link would make "made.txt", which the
  // comparison of trees would show.
  std::filesystem::create_symlink("made.txt", root / "dangling");
  // Longer than the 255 bytes that common file systems allow for one name.
  const std::string long_name(300, 'n');
  const char* paths[] = {
      "new.txt",         "LOG.DAT",   "read-only.txt", "fifo",        "folder",
      "missing/new.txt", "log.dat/x", "shut/new.txt",  "shut/in.txt", "dangling"};
  std::vector<std::string> all(std::begin(paths), std::end(paths));
  all.push_back(long_name);

  PosixFileSystem disk(root.string());
  CheckFileSystem view(disk);
  auto tree = [&] {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const auto before = tree();
  for (const std::string& path : all) {
    SCOPED_TRACE(path);
    for (bool append : {false, true}) {
      // Opened and given up: the disk keeps nothing of either.
      auto seen = append ? view.open_append(path) : view.open_output(path);
      // Compared while the view's file is still open and before the disk opens its own, so an
      // entry made by the view's open cannot be mistaken for the disk's.
      EXPECT_EQ(tree(), before);
      auto met = append ? disk.open_append(path) : disk.open_output(path);
      // On a mismatch just one side has an error, and that one is printed.
      ASSERT_EQ(seen.ok(), met.ok()) << (seen ? met.error() : seen.error()).message;
      if (!seen.ok()) {
        EXPECT_EQ(seen.error(), met.error());
      }
    }
    const Status seen = view.check_output(path);
    const Status met = disk.check_output(path);
    ASSERT_EQ(seen.ok(), met.ok());
    if (!seen.ok()) {
      EXPECT_EQ(seen.error(), met.error());
    }
  }
  // The view takes no lock and makes no zorva.lck: another run takes it at once,
  // and the view then finds it held.
  ASSERT_TRUE(view.lock_directory(0ms).ok());
  EXPECT_FALSE(std::filesystem::exists(root / "zorva.lck"));
  // The lock is kept in `other`, and must stay alive until the fresh view below has met it. With a
  // wait of 0ms neither attempt waits for the other to let go.
  auto other = PosixFileSystem(root.string()).lock_directory(0ms);
  ASSERT_TRUE(other.ok()) << other.error().message;
  auto again = CheckFileSystem(disk).lock_directory(0ms);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), lock_timeout(0ms));
  // Write permission is given back because the entries of a directory without it cannot be deleted
  // by an ordinary user.
  ASSERT_EQ(chmod((root / "shut").c_str(), 0755), 0);
}
#endif

}  // namespace
}  // namespace zorva
