/*
 * Drives the in-memory file system through its public calls and compares the files left afterwards
 * with the expected ones. The helpers carry out whole replacements, appends and second names, and
 * listing() turns the resulting files into one string that a single comparison can check. The
 * power-cut table runs each case on a fresh file system, and the last test replays one fixed piece
 * of work with a different operation failing each time. The tests share no state, so their order
 * does not matter.
 */
#include "platform/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zorva {
namespace {

// Every file with its contents, as "path: contents" lines in byte order.
std::string listing(const MemoryFileSystem& files) {
  std::string all;
  for (const auto& path : files.paths())
    all += path + ": " + *files.contents(path) + "\n";
  return all;
}

// Replaces `path` with `contents`, synced first when `synced`.
void replace(MemoryFileSystem& files, const std::string& path,
             const std::string& contents, bool synced) {
  // A failed ASSERT returns from this helper alone, which is why it must return void; the caller's
  // later steps still run.
  auto file = files.open_output(path);
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->write(contents).ok());
  // The sync has to come before the commit: a commit that follows one also syncs the directory,
  // which makes the new name last through a power cut.
  if (synced) {
    ASSERT_TRUE((*file)->sync().ok());
  }
  ASSERT_TRUE((*file)->commit().ok());
}

// Gives the file `from` the name `to` as well.
void add_name(MemoryFileSystem& files, const std::string& from, const std::string& to) {
  Result<NewName> added = files.add_name(from, to);
  ASSERT_TRUE(added.ok()) << added.error().message;
  // A name already taken is a successful result, not an error, so ok() alone would let it pass.
  ASSERT_NE(*added, NewName::kTaken);
}

// Adds `contents` to the end of `path`, creating the file when it is missing. When `synced`, the
// commit of a file created here also puts its name on the disk.
void append(MemoryFileSystem& files, const std::string& path,
            const std::string& contents, bool synced) {
  auto file = files.open_append(path);
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->write(contents).ok());
  if (synced) {
    ASSERT_TRUE((*file)->sync().ok());
  }
  ASSERT_TRUE((*file)->commit().ok());
}

TEST(MemoryFileSystemTest, APowerCutKeepsOnlyWhatWasSynced) {
  using Steps = std::function<void(MemoryFileSystem&)>;
  // Each case starts with a.dat and b.dat holding "old", both already on the disk, and an empty
  // directory h.
  const struct {
    const char* what;
    Steps steps;
    std::string after_cut;
  } cases[] = {
      {"a replacement never synced", [](auto& f) { replace(f, "a.dat", "new", false); },
       "a.dat: old\nb.dat: old\n"},
      {"a synced replacement", [](auto& f) { replace(f, "a.dat", "new", true); },
       "a.dat: new\nb.dat: old\n"},
      {"an unsynced replacement whose name a later directory sync saw",
       [](auto& f) {
         // The synced commit of b.dat syncs the directory both files share, so a.dat's new name
         // reaches the disk while its bytes were never synced: it comes back empty, neither "old"
         // nor "new".
         replace(f, "a.dat", "new", false);
         replace(f, "b.dat", "new", true);
       },
       "a.dat: \nb.dat: new\n"},
      {"a replacement in another directory",
       [](auto& f) {
         // The synced commit here covers sub alone, so the disk still has the old file under
         // a.dat's name.
         replace(f, "a.dat", "new", false);
         replace(f, "sub/c.dat", "new", true);
       },
       "a.dat: old\nb.dat: old\nsub/c.dat: new\n"},
      {"an append never synced", [](auto& f) { append(f, "a.dat", "+", false); },
       "a.dat: old\nb.dat: old\n"},
      {"a synced append", [](auto& f) { append(f, "a.dat", "+", true); },
       "a.dat: old+\nb.dat: old\n"},
      {"a synced append that made its file",
       [](auto& f) { append(f, "c.dat", "+", true); },
       "a.dat: old\nb.dat: old\nc.dat: +\n"},
      {"an unsynced append that made its file",
       [](auto& f) { append(f, "c.dat", "+", false); }, "a.dat: old\nb.dat: old\n"},
      {"a rename", [](auto& f) { ASSERT_TRUE(f.rename("a.dat", "c.dat").ok()); },
       "b.dat: old\nc.dat: old\n"},
      {"a replacement left unfinished",
       [](auto& f) {
         auto file = f.open_output("a.dat");
         ASSERT_TRUE((*file)->write("half").ok());
         ASSERT_TRUE((*file)->sync().ok());
         // Stopping while `file` is still open keeps its destructor from cleaning up. The
         // temporary file's bytes are synced, but no directory sync saw its name, so the cut takes
         // it away.
         f.stop_after(0);
       },
       "a.dat: old\nb.dat: old\n"},
      {"a removed leftover",
       [](auto& f) {
         // add_file() puts the leftover on the disk, and its removal is not followed by a
         // directory sync, so the cut brings it back.
         f.add_file("a.dat.zorva-new", "half");
         ASSERT_TRUE(f.remove_leftover("a.dat").ok());
       },
       "a.dat: old\na.dat.zorva-new: half\nb.dat: old\n"},
      {"a second name", [](auto& f) { add_name(f, "a.dat", "h/a.dat"); },
       "a.dat: old\nb.dat: old\nh/a.dat: old\n"},
      {"a second name made by a copy",
       [](auto& f) {
         f.refuse_links();
         add_name(f, "a.dat", "h/a.dat");
       },
       "a.dat: old\nb.dat: old\nh/a.dat: old\n"},
      {"a synced append through one of two names",
       [](auto& f) {
         add_name(f, "a.dat", "h/a.dat");
         // The append first gives a.dat a copy of its own, so "+" does not show under h/a.dat.
         append(f, "a.dat", "+", true);
       },
       "a.dat: old+\nb.dat: old\nh/a.dat: old\n"},
      {"a removed file", [](auto& f) { ASSERT_TRUE(f.remove_file("a.dat").ok()); },
       "a.dat: old\nb.dat: old\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.add_file("a.dat", "old");
    files.add_file("b.dat", "old");
    // add_name() needs an existing directory, and h holds no file that would make it one.
    ASSERT_TRUE(files.create_directory("h").ok());
    c.steps(files);
    files.power_cut();
    EXPECT_EQ(listing(files), c.after_cut);
  }
}

TEST(MemoryFileSystemTest, TwoNamesShareAFileUntilItIsAppendedTo) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "copies");
    MemoryFileSystem files;
    if (!links) files.refuse_links();
    files.add_file("a.dat", "old");
    // This file is there to make h exist; g below has none, and so is refused as a missing path.
    files.add_file("h/x", "");
    add_name(files, "a.dat", "h/a.dat");
    EXPECT_EQ(*files.add_name("a.dat", "h/a.dat"), NewName::kTaken);
    EXPECT_EQ(files.add_name("b.dat", "h/b.dat").error().code, ErrorCode::kNotFound);
    EXPECT_EQ(files.add_name("a.dat", "g/a.dat").error().code,
              ErrorCode::kPathNotFound);
    append(files, "a.dat", "+", false);
    // The second append finds a file with a single name, so the count below stays at one copy with
    // links; without links nothing was ever shared and it is zero.
    append(files, "a.dat", "+", false);
    EXPECT_EQ(files.contents("a.dat"), "old++");
    EXPECT_EQ(files.contents("h/a.dat"), "old");
    const auto& operations = files.operation_names();
    EXPECT_EQ(std::count(operations.begin(), operations.end(),
                         "copy a.dat to a file of its own"),
              links ? 1 : 0);
  }
}

TEST(MemoryFileSystemTest, ADeniedDirectoryTakesNoNewNameAndLosesNone) {
  MemoryFileSystem files;
  files.add_file("lastcall.dat", "a call\r\n");
  files.add_file("art/TODAY.TXT", "old");
  files.deny_directory("");
  files.deny_directory("art");
  const Error root{ErrorCode::kDataDirectoryDenied, "Permission denied"};
  const Error art{ErrorCode::kAccessDenied, "Permission denied"};
  EXPECT_EQ(files.open_output("lastcall.dat").error(), root);
  // date.dat does not exist, so this append would need a new name in the root.
  EXPECT_EQ(files.open_append("date.dat").error(), root);
  EXPECT_EQ(files.open_output("art/TODAY.TXT").error(), art);
  EXPECT_EQ(files.rename("lastcall.dat", "yestcall.dat").error(), root);
  EXPECT_EQ(files.add_name("lastcall.dat", "art/kept.dat").error(), art);
  EXPECT_EQ(files.create_directory("history").error(), root);
  EXPECT_EQ(files.remove_file("art/TODAY.TXT").error(), art);
  EXPECT_EQ(files.check_directory(".").error(), root);
  EXPECT_EQ(files.check_directory("ART").error(), art);
  EXPECT_EQ(files.check_output("TODAY.TXT").error(), root);
  // The contents end in their own line break, and listing() adds another.
  EXPECT_EQ(listing(files), "art/TODAY.TXT: old\nlastcall.dat: a call\r\n\n");
  // A file that is there may still be added to in place.
  auto append = files.open_append("lastcall.dat");
  ASSERT_TRUE(append.ok()) << append.error().message;
  files.restart();
  EXPECT_TRUE(files.check_directory(".").ok());
  EXPECT_TRUE(files.check_output("art/TODAY.TXT").ok());
}

TEST(MemoryFileSystemTest, LookingChangesNothing) {
  MemoryFileSystem files;
  files.add_file("art/TODAY.TXT", "old");
  files.fail_create("YESTERDY.TXT", {ErrorCode::kPathNotFound, "gone"});
  EXPECT_EQ(files.full_path("ART/today.txt"), "/home/bbs/zorva/art/TODAY.TXT");
  EXPECT_EQ(files.full_path("ART"), "/home/bbs/zorva/art");
  // The ".." takes away "zorva", the last component of the root's path, and the "." drops out.
  EXPECT_EQ(files.full_path("../drop/./x"), "/home/bbs/drop/x");
  EXPECT_EQ(files.full_path("/bbs/x"), "/bbs/x");
  EXPECT_EQ(files.check_output("YESTERDY.TXT").error(),
            (Error{ErrorCode::kPathNotFound, "gone"}));
  EXPECT_EQ(files.check_directory("nodir").error().code, ErrorCode::kPathNotFound);
  EXPECT_EQ(files.check_directory("art/TODAY.TXT").error(), not_directory());
  EXPECT_EQ(files.lock_held().value(), false);
  files.hold_lock();
  EXPECT_EQ(files.lock_held().value(), true);
  // Lookups count as operations but not as changes.
  EXPECT_EQ(files.changes(), 0);
  EXPECT_EQ(listing(files), "art/TODAY.TXT: old\n");
}

TEST(MemoryFileSystemTest, AFailingOperationChangesNothing) {
  // A synced replacement and an append, each given up at its first failure; how
  // many failed.
  auto work = [](MemoryFileSystem& files) {
    int failures = 0;
    auto file = files.open_output("a.dat");
    // The && chain stops at the first failure, so the steps after it are never tried.
    bool done = file.ok() && (*file)->write("new").ok() && (*file)->sync().ok() &&
                (*file)->commit().ok();
    failures += done ? 0 : 1;
    auto log = files.open_append("b.dat");
    done = log.ok() && (*log)->write("+").ok() && (*log)->commit().ok();
    failures += done ? 0 : 1;
    return failures;
  };
  MemoryFileSystem healthy;
  healthy.add_file("a.dat", "old");
  healthy.add_file("b.dat", "old");
  ASSERT_EQ(work(healthy), 0);
  const std::vector<std::string> operations = healthy.operation_names();
  EXPECT_EQ(operations, (std::vector<std::string>{
                            "open to replace a.dat", "write a.dat", "sync a.dat",
                            "rename over a.dat", "sync the directory of a.dat",
                            "open to append b.dat", "write b.dat", "commit b.dat"}));
  for (std::size_t failing = 0; failing < operations.size(); ++failing) {
    SCOPED_TRACE(operations[failing]);
    MemoryFileSystem files;
    files.add_file("a.dat", "old");
    files.add_file("b.dat", "old");
    // Adding files is no operation, so counting from now gives the same positions as in the
    // healthy run's list.
    files.fail_operation(static_cast<int>(failing), {ErrorCode::kIoError, "injected"});
    // One operation fails, so one of the two jobs fails and the other must still succeed.
    EXPECT_EQ(work(files), 1);
    const bool a_replaced = failing > 3;  // only the directory sync came after
    // With `failing` at 4 the rename has already happened: the commit reports an error, yet a.dat
    // holds "new".
    EXPECT_EQ(files.contents("a.dat"), a_replaced ? "new" : "old");
    // Operations 0 to 4 belong to the replacement, 5 to 7 to the append.
    EXPECT_EQ(files.contents("b.dat"), failing < 5 ? "old+" : "old");
    // No temporary file may remain once work() has returned and its open files are destroyed.
    EXPECT_EQ(files.paths(), (std::vector<std::string>{"a.dat", "b.dat"}));
  }
}

}  // namespace
}  // namespace zorva
