#include "text/byte_order_mark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {
namespace {

// Every line of `reader` up to the end of its data, or the message of the read
// that failed, marked with "!".
std::vector<std::string> all_lines(TextReader& reader) {
  std::vector<std::string> lines;
  for (;;) {
    Result<std::string> line = reader.read_line();
    if (!line) {
      if (line.error().code != ErrorCode::kPastEnd)
        lines.push_back("!" + line.error().message);
      return lines;
    }
    lines.push_back(*line);
  }
}

TEST(ByteOrderMarkTest, OnlyAMarkAtTheVeryStartIsLeftOut) {
  const struct {
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "DOOR.SYS\r\nTODAY.TXT\r\n",
       {"DOOR.SYS", "TODAY.TXT"}},
      {"DOOR.SYS\r\nTODAY.TXT\r\n", {"DOOR.SYS", "TODAY.TXT"}},
      // Without a CR after the mark, LF line ends are still found.
      {"\xEF\xBB\xBF"
       "DOOR.SYS\nTODAY.TXT\n",
       {"DOOR.SYS", "TODAY.TXT"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\x1A"
       "DOOR.SYS\r\n",
       {}},
      {"", {}},
      // Anything short of the whole mark, a second mark or one further on stays.
      {"\xEF\xBB", {"\xEF\xBB"}},
      {"\xEF\xBB"
       "A\r\n",
       {"\xEF\xBB"
        "A"}},
      {"AB", {"AB"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "A\r\n",
       {"\xEF\xBB\xBF"
        "A"}},
      {"A\r\n\xEF\xBB\xBF"
       "B\r\n",
       {"A",
        "\xEF\xBB\xBF"
        "B"}},
      {"\xBB\xBF"
       "A\r\n",
       {"\xBB\xBF"
        "A"}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("ZORVA.CFG", c.contents);
    Result<TextReader> reader = open_skipping_byte_order_mark(files, "ZORVA.CFG");
    ASSERT_TRUE(reader.ok()) << testing::PrintToString(c.contents);
    EXPECT_EQ(all_lines(*reader), c.lines) << testing::PrintToString(c.contents);
  }
}

TEST(ByteOrderMarkTest, FailuresOfTheFileAreTheReadersFailures) {
  MemoryFileSystem files;
  Result<TextReader> missing = open_skipping_byte_order_mark(files, "ZORVA.CFG");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ErrorCode::kNotFound);

  // A read refused inside the mark, or right after it.
  for (std::size_t after : {0, 1, 2, 3}) {
    files.add_file("ZORVA.CFG",
                   "\xEF\xBB\xBF"
                   "DOOR.SYS\r\n");
    files.fail_read("ZORVA.CFG", after, {ErrorCode::kIoError, "disk fault"});
    Result<TextReader> reader = open_skipping_byte_order_mark(files, "ZORVA.CFG");
    ASSERT_FALSE(reader.ok()) << after;
    EXPECT_EQ(reader.error(), (Error{ErrorCode::kIoError, "disk fault"})) << after;
  }
}

TEST(ByteOrderMarkTest, AFileSavedAsUtf16IsToldByItsFirstBytes) {
  using namespace std::string_literals;
  const struct {
    std::string first_bytes;
    bool utf16;
  } cases[] = {
      {"\xFF\xFE"s, true},        // little-endian, with its mark
      {"\xFE\xFF\0D\0O"s, true},  // big-endian, with its mark
      {"D\0O\0O\0R\0"s, true},    // little-endian, no mark
      {"\0D\0O\0O\0R"s, true},    // big-endian, no mark
      {"\r\0\n\0"s, true},        // an empty first line
      {"DOOR.SYS\r\n"s, false},   // plain text
      {"\xEF\xBB\xBF"
       "DOOR"s,
       false},                   // UTF-8, with its mark
      {"D\0"s, false},           // one character is not enough to tell
      {"D\0O\0\x81\0"s, false},  // a byte beyond ASCII before a NUL
      {"\x81\0\x82\0"s, false},  // code page 437 letters and NULs
      {"D\0OOR\0"s, false},      // NULs that are not every other byte
      {""s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saved_as_utf16(c.first_bytes), c.utf16)
        << testing::PrintToString(c.first_bytes);
  }
}

}  // namespace
}  // namespace zorva
