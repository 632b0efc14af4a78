/*
 * Tests that a RememberedPlaces laid over an in-memory file system saves repeated lookups without
 * giving stale answers. Each test fills the MemoryFileSystem directly, then works through the
 * wrapper. Its answers are judged against the file system underneath, either by counting the
 * lookups that reached it or by asking it the same question. Changes must go through the wrapper,
 * since it forgets only what is changed through it.
 */
#include "platform/remembered_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {
namespace {

// Counts the entries in the log of operations that equal "locate " plus `path` exactly, so `path`
// must be spelled as it was when located.
int locates_of(const MemoryFileSystem& files, const std::string& path) {
  const std::vector<std::string>& made = files.operation_names();
  return static_cast<int>(std::count(made.begin(), made.end(), "locate " + path));
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test goes on.
void replace(FileSystem& files, const std::string& path) {
  auto file = files.open_output(path);
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->write("new").ok());
  ASSERT_TRUE((*file)->commit().ok());
}

TEST(RememberedPlacesTest, APlaceIsLocatedOnceWhileNothingChangesThere) {
  MemoryFileSystem files;
  files.add_file("lastcall.dat", "x");
  RememberedPlaces places(files);
  Result<FilePlace> first = places.locate("lastcall.dat");
  ASSERT_TRUE(first.ok());
  // Locating this path first matters: replacing a file whose place was never located makes the
  // wrapper forget everything, and lastcall.dat would then be looked up twice.
  ASSERT_TRUE(places.locate("TODAY.TXT").ok());
  replace(places, "TODAY.TXT");  // another file changes
  Result<FilePlace> again = places.locate("lastcall.dat");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  // Equal places alone would not show that anything was remembered, as a second lookup could give
  // the same answer.
  EXPECT_EQ(locates_of(files, "lastcall.dat"), 1);
}

// What a listing tells of each entry comes from the file system underneath.
TEST(RememberedPlacesTest, AListingsKindsAreTheFileSystems) {
  MemoryFileSystem files;
  files.add_file("history/19950713.dat", "y");
  ASSERT_TRUE(files.create_directory("history/inner").ok());
  RememberedPlaces places(files);
  std::vector<std::pair<std::string, EntryKind>> through, underneath;
  ASSERT_TRUE(places
                  .list_directory_kinds("history",
                                        [&](std::string_view name, EntryKind kind) {
                                          through.emplace_back(name, kind);
                                        })
                  .ok());
  ASSERT_TRUE(files
                  .list_directory_kinds("history",
                                        [&](std::string_view name, EntryKind kind) {
                                          underneath.emplace_back(name, kind);
                                        })
                  .ok());
  EXPECT_EQ(through, underneath);
  // Keeps two empty listings from passing as equal: the file and the inner directory make 2
  // entries.
  EXPECT_EQ(underneath.size(), 2u);
}

// After each change the run makes, where a path leads is what the file system
// underneath says now, not what it said before the change.
TEST(RememberedPlacesTest, AChangeThereIsSeenByTheNextLocate) {
  struct Case {
    const char* name;
    const char* path;  // located before and after
    std::function<void(FileSystem&)> change;
  };
  const Case cases[] = {
      {"a missing file made by a replacement", "callers.dat",
       [](FileSystem& f) { replace(f, "callers.dat"); }},
      {"a file replaced, twice", "date.dat",
       [](FileSystem& f) {
         // No locate() comes between the two replacements, so the second one meets a place already
         // forgotten.
         replace(f, "date.dat");
         replace(f, "date.dat");
       }},
      {"a missing file made by an append", "new.dat",
       [](FileSystem& f) {
         auto file = f.open_append("new.dat");
         ASSERT_TRUE(file.ok());
         ASSERT_TRUE((*file)->write("line\r\n").ok());
         ASSERT_TRUE((*file)->commit().ok());
       }},
      {"a file renamed away", "lastcall.dat",
       [](FileSystem& f) {
         ASSERT_TRUE(f.rename("lastcall.dat", "yestcall.dat").ok());
       }},
      {"a missing file renamed onto", "yestcall.dat",
       [](FileSystem& f) {
         // The same rename as in the case before, looked at from its target instead of its source.
         ASSERT_TRUE(f.rename("lastcall.dat", "yestcall.dat").ok());
       }},
      {"a second name", "history/19950714.dat",
       [](FileSystem& f) {
         ASSERT_TRUE(f.add_name("lastcall.dat", "history/19950714.dat").ok());
       }},
      {"a file removed", "history/19950713.dat",
       [](FileSystem& f) { ASSERT_TRUE(f.remove_file("history/19950713.dat").ok()); }},
      {"a missing directory made", "kept",
       [](FileSystem& f) { ASSERT_TRUE(f.create_directory("kept").ok()); }},
      {"a file in a directory made since", "kept/a.txt",
       [](FileSystem& f) { ASSERT_TRUE(f.create_directory("kept").ok()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no change carries over into the next.
    MemoryFileSystem files;
    files.add_file("lastcall.dat", "x");
    files.add_file("date.dat", "01-01-1995\r\n");
    ASSERT_TRUE(files.create_directory("history").ok());
    files.add_file("history/19950713.dat", "y");
    RememberedPlaces places(files);
    // Not asserted to succeed: kept/a.txt lies in a directory that does not exist yet, and a
    // failure is not remembered.
    Result<FilePlace> before = places.locate(c.path);
    // Where the other paths lead is known as well, as in a run.
    for (const char* other : {"lastcall.dat", "yestcall.dat", "date.dat", "history"})
      ASSERT_TRUE(places.locate(other).ok());
    c.change(places);
    Result<FilePlace> after = places.locate(c.path);
    // Asked of the file system directly, so this answer cannot come from the wrapper's memory.
    Result<FilePlace> now = files.locate(c.path);
    ASSERT_TRUE(now.ok()) << now.error().message;
    ASSERT_TRUE(after.ok()) << after.error().message;
    EXPECT_EQ(*after, *now);
  }
}

}  // namespace
}  // namespace zorva
