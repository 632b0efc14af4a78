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

TEST(LineEndsTest, FindsTheFirstLineOfTheFewerKindOfLineEnd) {
  const std::string block_minus_one(kBlockSize - 1, 'x');
  constexpr bool lf = true;
  constexpr bool cr_lf = false;
  const struct {
    const char* what;
    std::string contents;
    std::optional<FewerLineEnd> fewer;
  } cases[] = {
      {"CR LF only", "a\r\nb\r\nc\r\n", std::nullopt},
      {"LF only", "a\nb\nc\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"CR alone and LF", "a\rb\nc\n", std::nullopt},
      {"one line in LF", "a\r\nb\nc\r\n", FewerLineEnd{2, lf}},
      {"the first of two", "a\r\nb\r\nc\nd\ne\r\n", FewerLineEnd{3, lf}},
      {"the last line", "a\r\nb\r\nc\n", FewerLineEnd{3, lf}},
      // A file of LF lines with one line in CR LF: that line, not the first LF.
      {"LF lines, one CR LF line", "a\nb\r\nc\n", FewerLineEnd{2, cr_lf}},
      {"LF lines, CR LF last", "a\nb\nc\nd\r\ne\r\n", FewerLineEnd{4, cr_lf}},
      // As many of each: LF alone.
      {"an empty line", "a\r\n\n", FewerLineEnd{2, lf}},
      {"LF CR", "a\n\rb\r\n", FewerLineEnd{1, lf}},
      // NUL bytes are invisible, as they are to every read.
      {"CR NUL LF", "a\r\0\nb\r\n"s, std::nullopt},
      {"LF after a NUL", "a\r\nb\0\nc\r\n"s, FewerLineEnd{2, lf}},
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
      {"CR LF across two blocks", block_minus_one + "\r\nb\nc\r\n",
       FewerLineEnd{2, lf}},
      {"LF alone in the second block", block_minus_one + "\n\r\nc\r\n",
       FewerLineEnd{1, lf}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("board.cfg", c.contents);
    auto file = files.open_input("board.cfg");
    ASSERT_TRUE(file.ok());
    auto fewer = fewer_line_end(**file);
    ASSERT_TRUE(fewer.ok()) << c.what << ": " << fewer.error().message;
    EXPECT_EQ(*fewer, c.fewer) << c.what;

    // The file is back at its first byte.
    std::string start(2, '\0');
    auto got = (*file)->read(start);
    ASSERT_TRUE(got.ok()) << c.what;
    EXPECT_EQ(start.substr(0, *got), c.contents.substr(0, 2)) << c.what;
  }
}

TEST(LineEndsTest, ARefusedReadFails) {
  MemoryFileSystem files;
  files.add_file("board.cfg", "a\r\nb\r\n" + std::string(kBlockSize, 'x'));
  files.fail_read("board.cfg", kBlockSize, {ErrorCode::kIoError, "Input/output error"});
  auto file = files.open_input("board.cfg");
  ASSERT_TRUE(file.ok());
  auto line = fewer_line_end(**file);
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.error().message, "Input/output error");
}

TEST(LineEndsTest, ABlockThatCannotBeHadFails) {
  MemoryFileSystem files;
  files.add_file("board.cfg", "a\r\nb\n");
  auto file = files.open_input("board.cfg");
  ASSERT_TRUE(file.ok());
  test_blocks::refuse(0);
  auto line = fewer_line_end(**file);
  test_blocks::refuse(-1);
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.error().code, ErrorCode::kNoMemory);
}

}  // namespace
}  // namespace zorva
