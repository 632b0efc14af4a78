#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace zorva {
namespace {

// The files of each test live in a fresh temporary directory, the file system's
// root.
class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorva-fs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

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

  std::string root_;
};

TEST_F(PosixFileSystemTest, FindsFileAndDirectoriesWhateverTheirCase) {
  make_directory("Bbs/Node1");
  make_file("Bbs/Node1/DOOR.SYS", "door");
  static const char* const paths[] = {
      "Bbs/Node1/DOOR.SYS",     "bbs/node1/door.sys",          "BBS/NODE1/Door.Sys",
      "./bbs/./node1/door.sys", "bbs/node1/../NODE1/door.sys", "bbs//node1/door.sys",
  };
  for (const char* path : paths) EXPECT_EQ(read_whole(path), "door") << path;
  EXPECT_EQ(read_whole(root_ + "/bbs/NODE1/door.sys"), "door");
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
}

TEST_F(PosixFileSystemTest, ExactNameFirstElseSmallestCaseVariant) {
  make_file("door.sys", "door.sys");
  make_file("DOOR.SYS", "DOOR.SYS");
  make_file("Door.sys", "Door.sys");
  make_directory("data");
  make_directory("DATA");
  make_directory("Data");
  make_file("data/node.dat", "data");
  make_file("DATA/node.dat", "DATA");
  make_file("Data/NODE.DAT", "Data");
  static const struct {
    const char* path;
    const char* contents;
  } cases[] = {
      {"door.sys", "door.sys"},  {"DOOR.SYS", "DOOR.SYS"},  {"Door.sys", "Door.sys"},
      {"dOOR.SYS", "DOOR.SYS"},  {"door.SYS", "DOOR.SYS"},  {"data/node.dat", "data"},
      {"Data/node.dat", "Data"}, {"dATA/node.dat", "DATA"}, {"dATA/NODE.DAT", "DATA"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_whole(c.path), c.contents) << c.path;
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
      {"Sub", ErrorCode::kAccessDenied, "is a directory"},
      {"sub", ErrorCode::kAccessDenied, "is a directory"},
      {".", ErrorCode::kAccessDenied, "is a directory"},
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

TEST_F(PosixFileSystemTest, ReadsInChunksAndRewinds) {
  std::string contents;
  for (int i = 0; i < 1500; ++i) contents += static_cast<char>(i % 256);
  make_file("lastcall.dat", contents);
  for (std::size_t chunk : {1, 7, 512, 4096}) {
    auto file = PosixFileSystem(root_).open_input("LASTCALL.DAT");
    ASSERT_TRUE(file.ok()) << file.error().message;
    EXPECT_EQ(read_rest(**file, chunk), contents) << "chunk " << chunk;
    EXPECT_EQ(read_rest(**file, chunk), "") << "chunk " << chunk;
    ASSERT_TRUE((*file)->rewind().ok()) << "chunk " << chunk;
    EXPECT_EQ(read_rest(**file, chunk), contents) << "chunk " << chunk;
  }
}

TEST_F(PosixFileSystemTest, EmptyFileReadsNothing) {
  make_file("date.dat", "");
  EXPECT_EQ(read_whole("date.dat"), "");
}

}  // namespace
}  // namespace zorva
