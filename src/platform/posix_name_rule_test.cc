// The name rule on POSIX while a run holds the lock: the data directory is listed
// once for every name not there as written, and what the run makes or removes is
// seen at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/test_open_watch.h"
#include "tests/test_system.h"

namespace zorva {
namespace {

class PosixNameRuleTest : public testing::Test {
 protected:
  void make_file(const std::string& name) {
    std::ofstream file(root_ + "/" + name, std::ios::binary);
    file << "x";
    ASSERT_TRUE(file.good()) << name;
  }

  void replace(const std::string& path) {
    auto file = files_.open_output(path);
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE((*file)->write("new").ok());
    ASSERT_TRUE((*file)->commit().ok());
  }

  const TemporaryDirectory directory_{"zorva-names-"};
  const std::string root_ = directory_.path().string();
  PosixFileSystem files_{root_};
};

// Names that are not there, each located twice, as a run compares each bulletin
// with zorva's own files: one listing under the lock, one each without it.
TEST_F(PosixNameRuleTest, UnderTheLockTheDirectoryIsListedOnce) {
  make_file("TODAY.TXT");
  OpenWatch watch({root_});
  if (!watch.opens()) GTEST_SKIP() << "inotify cannot watch the directory here";
  const char* const missing[] = {"yestcall.dat", "callers.dat", "history"};
  int listed = 0;
  auto look_at_all = [&] {
    for (const char* name : missing) {
      Result<FilePlace> place = files_.locate(name);
      ASSERT_TRUE(place.ok()) << place.error().message;
      EXPECT_FALSE(place->itself) << name;
      listed += watch.opens().value_or(0);
    }
    ASSERT_TRUE(files_.open_input("today.txt").ok());
    listed += watch.opens().value_or(0);
  };
  {
    auto lock = files_.lock_directory(std::chrono::milliseconds(0));
    ASSERT_TRUE(lock.ok()) << lock.error().message;
    look_at_all();
    look_at_all();
    EXPECT_EQ(listed, 1);
  }
  listed = 0;
  look_at_all();
  EXPECT_EQ(listed, 4);
}

// Under the lock a listing is kept, but never past what the run itself makes or
// removes, nor past the lock: each name is then found by the name rule as it is.
TEST_F(PosixNameRuleTest, WhatTheRunMakesOrRemovesIsFoundAtOnce) {
  make_file("lastcall.dat");
  auto lock = files_.lock_directory(std::chrono::milliseconds(0));
  ASSERT_TRUE(lock.ok()) << lock.error().message;
  ASSERT_FALSE(files_.locate("CALLERS.DAT")->itself);  // the directory is listed
  replace("callers.dat");
  EXPECT_TRUE(files_.locate("CALLERS.DAT")->itself) << "a replacement that made it";

  ASSERT_FALSE(files_.locate("YESTCALL.DAT")->itself);
  ASSERT_TRUE(files_.rename("lastcall.dat", "yestcall.dat").ok());
  EXPECT_TRUE(files_.locate("YESTCALL.DAT")->itself) << "a rename onto it";
  EXPECT_FALSE(files_.locate("LASTCALL.DAT")->itself) << "a rename away";

  ASSERT_FALSE(files_.locate("HISTORY")->itself);
  ASSERT_TRUE(files_.create_directory("history").ok());
  EXPECT_TRUE(files_.locate("HISTORY")->itself) << "a directory made";

  ASSERT_TRUE(files_.open_input("Yestcall.Dat").ok());
  ASSERT_TRUE(files_.add_name("yestcall.dat", "history/day.dat").ok());
  EXPECT_TRUE(files_.locate("history/DAY.DAT")->itself) << "a second name";
  ASSERT_TRUE(files_.remove_file("history/day.dat").ok());
  EXPECT_FALSE(files_.locate("history/DAY.DAT")->itself) << "a file removed";

  auto appended = files_.open_append("node.dat");
  ASSERT_TRUE(appended.ok()) << appended.error().message;
  ASSERT_TRUE((*appended)->write("line\r\n").ok());
  ASSERT_TRUE((*appended)->commit().ok());
  EXPECT_TRUE(files_.locate("NODE.DAT")->itself) << "an append that made it";

  // Made by another program once the lock is let go.
  lock->reset();
  make_file("date.dat");
  EXPECT_TRUE(files_.locate("DATE.DAT")->itself) << "after the lock";
}

// Under the lock the look for what a killed run left is told by the listing; what
// it removes is what a look at each name would: the temporary file beside the
// file, or beside where a link leads, and nothing that is not a regular file.
TEST_F(PosixNameRuleTest, UnderTheLockLeftoversAreFoundAsEachLookFindsThem) {
  struct Case {
    const char* what;
    const char* path;
    std::vector<std::string> files;  // made first; "a -> b" a link
    std::vector<std::string> gone;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"beside a file",
       "TODAY.TXT",
       {"TODAY.TXT", "TODAY.TXT.zorva-new"},
       {"TODAY.TXT.zorva-new"},
       {"TODAY.TXT"}},
      {"beside a missing file",
       "date.dat",
       {"date.dat.zorva-new"},
       {"date.dat.zorva-new"},
       {}},
      {"beside another spelling",
       "lastcall.dat",
       {"LASTCALL.DAT", "LASTCALL.DAT.zorva-new"},
       {"LASTCALL.DAT.zorva-new"},
       {"LASTCALL.DAT"}},
      {"beside where a link leads",
       "YESTERDY.TXT",
       {"sub/Y.TXT", "sub/Y.TXT.zorva-new", "YESTERDY.TXT -> sub/Y.TXT",
        "YESTERDY.TXT.zorva-new"},
       {"sub/Y.TXT.zorva-new"},
       {"YESTERDY.TXT.zorva-new", "sub/Y.TXT"}},
      {"none", "callers.dat", {"callers.dat"}, {}, {"callers.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TemporaryDirectory board{"zorva-leftover-"};
    const std::string root = board.path().string();
    for (const std::string& file : c.files) {
      const std::size_t arrow = file.find(" -> ");
      const std::filesystem::path at = root + "/" + file.substr(0, arrow);
      std::filesystem::create_directories(at.parent_path());
      if (arrow != std::string::npos) {
        std::filesystem::create_symlink(file.substr(arrow + 4), at);
      } else {
        std::ofstream(at) << "x";
      }
    }
    PosixFileSystem files(root);
    auto lock = files.lock_directory(std::chrono::milliseconds(0));
    ASSERT_TRUE(lock.ok()) << lock.error().message;
    Status removed = files.remove_leftover(c.path);
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    for (const std::string& name : c.gone)
      EXPECT_FALSE(std::filesystem::exists(root + "/" + name)) << name;
    for (const std::string& name : c.kept)
      EXPECT_TRUE(std::filesystem::exists(root + "/" + name)) << name;
  }
}

// Under the lock a name of the data directory is looked at once, and again after
// each change that the run makes there: the next look finds what stands there
// now, and a replacement takes the permission bits of the file it replaces now.
TEST_F(PosixNameRuleTest, UnderTheLockANameIsLookedAtAgainAfterTheRunChangesIt) {
  struct Case {
    const char* what;
    std::function<void(PosixFileSystem&)> change;  // of "name.dat", once looked at
  };
  auto append = [](PosixFileSystem& files) {
    auto file = files.open_append("name.dat");
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE((*file)->write("line\r\n").ok());
    ASSERT_TRUE((*file)->commit().ok());
  };
  const Case cases[] = {
      {"replaced",
       [](PosixFileSystem& files) {
         auto file = files.open_output("name.dat");
         ASSERT_TRUE(file.ok()) << file.error().message;
         ASSERT_TRUE((*file)->commit().ok());
       }},
      {"another file renamed onto it",
       [](PosixFileSystem& files) {
         ASSERT_TRUE(files.rename("other.dat", "name.dat").ok());
       }},
      {"renamed away",
       [](PosixFileSystem& files) {
         ASSERT_TRUE(files.rename("name.dat", "moved.dat").ok());
       }},
      {"removed",
       [](PosixFileSystem& files) { ASSERT_TRUE(files.remove_file("name.dat").ok()); }},
      {"given a copy of its own by an append, as a file with two names is",
       [&](PosixFileSystem& files) {
         ASSERT_TRUE(files.add_name("name.dat", "second.dat").ok());
         append(files);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TemporaryDirectory board{"zorva-looks-"};
    const std::string root = board.path().string();
    std::ofstream(root + "/name.dat") << "old";
    std::ofstream(root + "/other.dat") << "other";
    std::filesystem::permissions(root + "/name.dat", std::filesystem::perms(0600));
    std::filesystem::permissions(root + "/other.dat", std::filesystem::perms(0640));
    PosixFileSystem files(root);
    auto lock = files.lock_directory(std::chrono::milliseconds(0));
    ASSERT_TRUE(lock.ok()) << lock.error().message;
    ASSERT_TRUE(files.open_input("name.dat").ok());
    ASSERT_TRUE(files.locate("name.dat")->itself);
    c.change(files);
    Result<FilePlace> place = files.locate("name.dat");
    ASSERT_TRUE(place.ok()) << place.error().message;
    struct stat now {};
    if (::lstat((root + "/name.dat").c_str(), &now) != 0) {
      EXPECT_FALSE(place->itself);
      continue;
    }
    ASSERT_TRUE(place->itself);
    EXPECT_EQ(place->itself->index, static_cast<std::uint64_t>(now.st_ino));
    auto replacement = files.open_output("name.dat");
    ASSERT_TRUE(replacement.ok()) << replacement.error().message;
    ASSERT_TRUE((*replacement)->commit().ok());
    struct stat replaced {};
    ASSERT_EQ(::stat((root + "/name.dat").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, now.st_mode & 07777);
  }

  // An append that made the file and is undone leaves nothing there.
  std::filesystem::remove(root_ + "/name.dat");
  auto lock = files_.lock_directory(std::chrono::milliseconds(0));
  ASSERT_TRUE(lock.ok()) << lock.error().message;
  {
    auto file = files_.open_append("name.dat");
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE(files_.locate("name.dat")->itself) << "made by the append";
  }
  EXPECT_FALSE(files_.locate("name.dat")->itself) << "the append undone";
}

}  // namespace
}  // namespace zorva
