/*
 * Runs the line-end scan on files held in memory. A table of contents covers mixed and uniform
 * line ends, NUL bytes, the end-of-file mark and block borders, and checks after each scan that
 * the file can be read from its start again. Two further tests make a read and then the block's
 * allocation fail, and expect the error to come back as the result.
 */
#include "text/line_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/memory_file_system.h"
#include "platform/test_blocks.h"

namespace zorva {
namespace {

using namespace std::string_literals;

TEST(LineEndsTest, FindsTheFirstLineEndingInLfAloneAmongCrLfLines) {
  // One byte short of a block, so that the byte put after it is the last of the first block and
  // the next one opens the second.
  const std::string block_minus_one(kBlockSize - 1, 'x');
  const struct {
    const char* what;
    std::string contents;
    std::optional<std::uint64_t> line;
  } cases[] = {
      {"CR LF only", "a\r\nb\r\nc\r\n", std::nullopt},
      {"LF only", "a\nb\nc\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"CR alone and LF", "a\rb\nc\n", std::nullopt},
      {"one line in LF", "a\r\nb\nc\r\n", 2},
      {"the first of two", "a\r\nb\r\nc\nd\ne\r\n", 3},
      {"LF lines, one CR LF line", "a\nb\r\nc\n", 1},
      {"the last line", "a\r\nb\r\nc\n", 3},
      {"an empty line", "a\r\n\n", 2},
      {"LF CR", "a\n\rb\r\n", 1},
      // NUL bytes are invisible, as they are to every read.
      {"CR NUL LF", "a\r\0\nb\r\n"s, std::nullopt},
      {"LF after a NUL", "a\r\nb\0\n"s, 2},
      // The data ends at byte 26.
      {"LF after the end of the data",
       "a\r\nb\r\n\x1a"
       "c\n",
       std::nullopt},
      {"CR LF after the end of the data",
       "a\nb\n\x1a"
       "c\r\n",
       std::nullopt},
      // A CR at the end of one block and its LF at the start of the next.
      {"CR LF across two blocks", block_minus_one + "\r\nb\nc\r\n", 2},
      {"LF alone in the second block", block_minus_one + "\n\r\nc\r\n", 1},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("board.cfg", c.contents);
    auto file = files.open_input("board.cfg");
    ASSERT_TRUE(file.ok());
    auto line = first_line_ending_in_lf_alone(**file);
    ASSERT_TRUE(line.ok()) << c.what << ": " << line.error().message;
    EXPECT_EQ(*line, c.line) << c.what;

    // The file is back at its first byte.
    std::string start(2, '\0');
    // An empty file gives 0 bytes here, hence the comparison of only as much as was read.
    auto got = (*file)->read(start);
    ASSERT_TRUE(got.ok()) << c.what;
    EXPECT_EQ(start.substr(0, *got), c.contents.substr(0, 2)) << c.what;
  }
}

TEST(LineEndsTest, ARefusedReadFails) {
  MemoryFileSystem files;
  files.add_file("board.cfg", "a\r\nb\r\n" + std::string(kBlockSize, 'x'));
  // The file is six bytes longer than a block, so the scan needs a second read. Its first block
  // holds no LF alone, which keeps the loop from stopping before that read.
  files.fail_read("board.cfg", kBlockSize, {ErrorCode::kIoError, "Input/output error"});
  auto file = files.open_input("board.cfg");
  ASSERT_TRUE(file.ok());
  auto line = first_line_ending_in_lf_alone(**file);
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.error().message, "Input/output error");
}

TEST(LineEndsTest, ABlockThatCannotBeHadFails) {
  MemoryFileSystem files;
  files.add_file("board.cfg", "a\r\nb\n");
  auto file = files.open_input("board.cfg");
  ASSERT_TRUE(file.ok());
  test_blocks::refuse(0);
  auto line = first_line_ending_in_lf_alone(**file);
  // Comes before the assertions because a failed ASSERT_FALSE returns from the test at once and
  // would skip it.
  test_blocks::refuse(-1);
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.error().code, ErrorCode::kNoMemory);
}

}  // namespace
}  // namespace zorva
