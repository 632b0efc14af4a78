#include "text/column_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {
namespace {

const std::string kPath = "out.txt";
const std::string kMark = "\x1a";  // the end-of-file mark

// Opens kPath for output, runs `write` on it, closes it and gives the file.
std::string written(const std::function<void(ColumnWriter&)>& write) {
  MemoryFileSystem files;
  auto writer = ColumnWriter::open_output(files, kPath);
  EXPECT_TRUE(writer.ok());
  write(*writer);
  EXPECT_TRUE(writer->close().ok());
  return files.contents(kPath).value_or("(no file)");
}

TEST(ColumnWriterTest, TabStopsWriteSpacesOrEndTheLine) {
  const struct {
    std::string before;  // written at the start of a line
    int stop;
    std::string expected;  // the file after before, the tab stop and "x"
    // When set, a line of two parts, "defg" and "@X0B", written after `before`
    // and ended there.
    bool two_part_line = false;
  } cases[] = {
      {"", 18, std::string(17, ' ') + "x"},
      {std::string(17, 'n'), 18, std::string(17, 'n') + "x"},
      {std::string(16, 'n'), 18, std::string(16, 'n') + " x"},
      {std::string(49, 'n'), 45,
       std::string(49, 'n') + "\r\n" + std::string(44, ' ') + "x"},
      {"", 1, "x"},
      {"", 0, "x"},
      {"", -5, "x"},
      {"abc", 1, "abc\r\nx"},
      {"abc", 0, "abc\r\nx"},
      {"abc", -5, "abc\r\nx"},
      {"", 255, std::string(254, ' ') + "x"},
      {"", 256, "x"},
      {"", 257, " x"},
      {"", 510, std::string(254, ' ') + "x"},
      // A CR inside a text starts the count again although no LF follows.
      {"abc\rd", 3, "abc\rd x"},
      // TAB and LF do not count.
      {"a\tb\nc", 5, "a\tb\nc x"},
      // The line end takes the column back to 1, whatever stood before it.
      {"abc", 3, "abcdefg@X0B\r\n  x", true},
  };
  for (const auto& c : cases) {
    std::string file = written([&](ColumnWriter& w) {
      EXPECT_TRUE(w.write_text(c.before).ok());
      if (c.two_part_line) {
        EXPECT_TRUE(w.write_line("defg", "@X0B").ok());
      }
      EXPECT_TRUE(w.tab_to(c.stop).ok());
      EXPECT_TRUE(w.write_text("x").ok());
    });
    EXPECT_EQ(file, c.expected)
        << testing::PrintToString(c.before) << " tab " << c.stop;
  }
}

TEST(ColumnWriterTest, ColumnCountsBytesFromThirtyTwoUpModulo256) {
  MemoryFileSystem files;
  auto writer = ColumnWriter::open_output(files, kPath);
  ASSERT_TRUE(writer.ok());
  EXPECT_EQ(writer->column(), 1);
  ASSERT_TRUE(writer->write_text("@X04" + std::string(79, '\xE3')).ok());
  EXPECT_EQ(writer->column(), 84);
  ASSERT_TRUE(writer->write_text(std::string(172, '\xC4')).ok());
  EXPECT_EQ(writer->column(), 256);
  ASSERT_TRUE(writer->write_text("\x7F").ok());
  EXPECT_EQ(writer->column(), 1);
  ASSERT_TRUE(writer->write_line("").ok());
  EXPECT_EQ(writer->column(), 1);
}

TEST(ColumnWriterTest, LinesAndTextsAreWrittenAsTheyAre) {
  EXPECT_EQ(written([](ColumnWriter& w) { EXPECT_TRUE(w.write_line("").ok()); }),
            "\r\n");
  EXPECT_EQ(written([](ColumnWriter& w) { EXPECT_TRUE(w.write_text("").ok()); }), "");
  const std::string line = "@X0F" + std::string(79, '\xC4') + "@X0B";
  EXPECT_EQ(written([&](ColumnWriter& w) { EXPECT_TRUE(w.write_line(line).ok()); }),
            line + "\r\n");
  // Far longer than a line of the screen and than the writer's buffer: no line end
  // is added.
  const std::string long_text(100000, 'y');
  EXPECT_EQ(written([&](ColumnWriter& w) {
              EXPECT_TRUE(w.tab_to(18).ok());
              EXPECT_TRUE(w.write_text(long_text).ok());
            }),
            std::string(17, ' ') + long_text);
}

TEST(ColumnWriterTest, LinesOfTwoPartsKeepTheirBytesAcrossManyBuffers) {
  // Line lengths that fill the writer's buffer at different places: a line of its
  // own size, lines that leave a few bytes over, and mixed texts between them.
  const struct {
    const char* what;
    std::size_t text_length;
    int lines;
  } cases[] = {
      {"short lines", 73, 3000},
      {"lines of one byte", 1, 70000},
      {"lines as long as the buffer", kBlockSize - 6, 3},
      {"lines longer than the buffer", kBlockSize + 4464, 3},
  };
  for (const auto& c : cases) {
    std::string expected;
    std::string got = written([&](ColumnWriter& w) {
      for (int i = 0; i < c.lines; ++i) {
        std::string text(c.text_length, static_cast<char>('a' + i % 26));
        const char* end = i % 2 == 0 ? "@X0B" : "@X03";
        EXPECT_TRUE(w.write_line(text, end).ok());
        expected += text + end + "\r\n";
        if (i % 7 == 0) {
          EXPECT_TRUE(w.write_text("x").ok());
          EXPECT_TRUE(w.write_line("").ok());
          expected += "x\r\n";
        }
      }
    });
    EXPECT_EQ(got.size(), expected.size()) << c.what;
    EXPECT_TRUE(got == expected) << c.what;
  }
}
TEST(ColumnWriterTest, OutputReplacesTheFileOnlyWhenClosed) {
  MemoryFileSystem files;
  files.add_file(kPath, "old contents\r\n");
  auto writer = ColumnWriter::open_output(files, kPath);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->write_line("new").ok());
  EXPECT_EQ(files.contents(kPath), "old contents\r\n");
  ASSERT_TRUE(writer->close().ok());
  EXPECT_EQ(files.contents(kPath), "new\r\n");
  EXPECT_EQ(files.paths(), std::vector<std::string>{kPath});

  // Opened and closed with nothing written: the file is empty.
  auto empty = ColumnWriter::open_output(files, kPath);
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty->close().ok());
  EXPECT_EQ(files.contents(kPath), "");
}

TEST(ColumnWriterTest, AppendStartsAtColumnOneAfterTheOldContents) {
  const struct {
    std::string old_contents;
    std::string expected;  // after appending a tab stop to 4 and "new"
  } cases[] = {
      {"", "   new"},
      {"one\r\n", "one\r\n   new"},
      // A last line without a line end is continued; the column counts from 1.
      {"one", "one   new"},
      // The end-of-file mark is overwritten; bytes the new text does not reach stay.
      {"one\r\n\x1a", "one\r\n   new"},
      {"one\r\n\x1a"
       "0123456789",
       "one\r\n   new56789"},
      {std::string(200, 'a') + "\x1a", std::string(200, 'a') + "   new"},
      // A mark earlier than the last 128 bytes is not looked for.
      {kMark + std::string(128, 'a'), kMark + std::string(128, 'a') + "   new"},
      {kMark + std::string(127, 'a'), "   new" + std::string(122, 'a')},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    if (!c.old_contents.empty()) files.add_file(kPath, c.old_contents);
    auto writer = ColumnWriter::open_append(files, kPath);
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ(writer->column(), 1);
    ASSERT_TRUE(writer->tab_to(4).ok());
    ASSERT_TRUE(writer->write_text("new").ok());
    ASSERT_TRUE(writer->close().ok());
    EXPECT_EQ(files.contents(kPath), c.expected)
        << testing::PrintToString(c.old_contents);
  }
}

TEST(ColumnWriterTest, AFailedWriteLeavesTheOldFileAndClosesTheWriter) {
  for (bool append : {false, true}) {
    MemoryFileSystem files;
    files.add_file(kPath, "kept\r\n\x1a");
    files.fail_write(kPath, 5000,
                     Error{ErrorCode::kDiskFull, "No space left on device"});
    auto writer = append ? ColumnWriter::open_append(files, kPath)
                         : ColumnWriter::open_output(files, kPath);
    ASSERT_TRUE(writer.ok());
    Status failed;
    // More than a buffer's worth, so that the writer must pass bytes on.
    for (std::size_t bytes = 0; bytes < 2 * kBlockSize && failed.ok(); bytes += 12)
      failed = writer->write_line("0123456789");
    ASSERT_FALSE(failed.ok()) << append;
    EXPECT_EQ(failed.error().code, ErrorCode::kDiskFull) << append;
    EXPECT_FALSE(writer->is_open());
    EXPECT_EQ(writer->write_text("x").error().code, ErrorCode::kGivenUp);
    EXPECT_TRUE(writer->close().ok());
    EXPECT_EQ(files.contents(kPath), "kept\r\n\x1a") << append;
    EXPECT_EQ(files.paths(), std::vector<std::string>{kPath}) << append;
  }
}

TEST(ColumnWriterTest, AWriterDroppedUnclosedChangesNothing) {
  for (bool append : {false, true}) {
    MemoryFileSystem files;
    files.add_file(kPath, "kept\r\n");
    {
      auto writer = append ? ColumnWriter::open_append(files, kPath)
                           : ColumnWriter::open_output(files, kPath);
      ASSERT_TRUE(writer.ok());
      ASSERT_TRUE(writer->write_text(std::string(100000, 'z')).ok());
    }
    EXPECT_EQ(files.contents(kPath), "kept\r\n") << append;
    EXPECT_EQ(files.paths(), std::vector<std::string>{kPath}) << append;
  }
}

TEST(ColumnWriterTest, OpenFailuresAndTheUnopenedWriter) {
  MemoryFileSystem files;
  files.fail_create(kPath,
                    Error{ErrorCode::kPathNotFound, "No such file or directory"});
  auto output = ColumnWriter::open_output(files, kPath);
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().code, ErrorCode::kPathNotFound);
  auto append = ColumnWriter::open_append(files, kPath);
  ASSERT_FALSE(append.ok());
  EXPECT_EQ(append.error().code, ErrorCode::kPathNotFound);

  ColumnWriter unopened;
  EXPECT_EQ(unopened.write_line("x").error().code, ErrorCode::kGivenUp);
  EXPECT_EQ(unopened.tab_to(10).error().code, ErrorCode::kGivenUp);
  EXPECT_TRUE(unopened.close().ok());

  // A write after close() is a fault of the program, not a failure passed on.
  auto closed = ColumnWriter::open_output(files, "other.txt");
  ASSERT_TRUE(closed.ok());
  ASSERT_TRUE(closed->close().ok());
  EXPECT_EQ(closed->write_line("x").error().code, ErrorCode::kNotOpen);
  EXPECT_EQ(closed->sync().error().code, ErrorCode::kNotOpen);
  EXPECT_EQ(files.paths(), std::vector<std::string>{"other.txt"});
}

}  // namespace
}  // namespace zorva
