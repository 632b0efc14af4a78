#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {
namespace {

TEST(ShortReplacementPathTest, IsTheSameInEveryBuildOnEverySystem) {
  // A run of another build, or of another system on a shared disk, must find what
  // a killed run left. The digits are the 64-bit FNV-1a hash of
  // the name, worked out apart from zorva.
  EXPECT_EQ(short_replacement_path("bbs/TODAY.TXT"), "bbs/zorva-new-d257a8514b7975d8");
  EXPECT_EQ(short_replacement_path("TODAY.TXT", 3), "zorva-new-d257a8514b7975d8-3");
  EXPECT_EQ(short_replacement_path("/bbs/today.txt"),
            "/bbs/zorva-new-76c493c0d34e8218");
}

TEST(AppendPlanTest, StartsAtTheFirst26AmongTheLastBytes) {
  const std::string before(200, 'x');
  const std::string far(kAppendSearchLength, 'y');
  const std::string mark(1, '\x1a');
  const struct {
    std::string file;
    AppendPlan plan;
  } cases[] = {
      {"", {0, ""}},
      {"abc\r\n", {5, ""}},
      {"abc\x1a", {3, "\x1a"}},
      {"a\x1a"
       "b\x1a",
       {1,
        "\x1a"
        "b\x1a"}},
      // Only the last kAppendSearchLength bytes are searched.
      {mark + far, {kAppendSearchLength + 1, ""}},
      {mark + far.substr(1), {0, mark + far.substr(1)}},
      {before + mark + "tail", {200, "\x1atail"}},
      {mark + before + mark + "z", {201, "\x1az"}},
  };
  for (const auto& c : cases) {
    // From the whole file, and from just the bytes a file system reads of it.
    const std::string_view file = c.file;
    const std::string_view tail =
        file.substr(file.size() - append_tail_length(file.size()));
    EXPECT_EQ(plan_append(file.size(), file), c.plan) << testing::PrintToString(c.file);
    EXPECT_EQ(plan_append(file.size(), tail), c.plan) << testing::PrintToString(c.file);
  }
}

TEST(CopyFromTest, CopiesTheLengthAcrossBlocksAndFailsWhenTheInputEndsSooner) {
  std::string log;
  for (int i = 0; log.size() < kBlockSize + kBlockSize / 2; ++i)
    log += "line " + std::to_string(i) + "\r\n";
  const struct {
    std::size_t length;
    bool ok;
  } cases[] = {{0, true}, {10, true}, {log.size(), true}, {log.size() + 1, false}};
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("log", log);
    auto input = files.open_input("log");
    auto output = files.open_output("copy");
    ASSERT_TRUE(input.ok() && output.ok());
    Status copied = (*output)->copy_from(**input, c.length);
    if (!c.ok) {
      EXPECT_EQ(copied.error(), (Error{ErrorCode::kIoError, "file shrank while read"}));
      continue;
    }
    ASSERT_TRUE(copied.ok()) << c.length;
    ASSERT_TRUE((*output)->commit().ok());
    EXPECT_EQ(files.contents("copy"), log.substr(0, c.length)) << c.length;
  }
}

// Gives `bytes` up to three at a time, as a pipe or a slow disk may, and fails
// once it reaches `fails_at`.
class TrickleInput : public InputFile {
 public:
  TrickleInput(std::string bytes, std::size_t fails_at)
      : bytes_(std::move(bytes)), fails_at_(fails_at) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    if (at_ >= fails_at_) return Error{ErrorCode::kIoError, "Input/output error"};
    const std::size_t count =
        std::min({buffer.size(), std::size_t{3}, bytes_.size() - at_, fails_at_ - at_});
    std::copy_n(bytes_.data() + at_, count, buffer.data());
    at_ += count;
    return count;
  }
  Status rewind() override {
    at_ = 0;
    return {};
  }

 private:
  std::string bytes_;
  std::size_t fails_at_;
  std::size_t at_ = 0;
};

TEST(ReadAtLeastTest, ReadsUntilItHasTheLeastOrTheFileEnds) {
  const struct {
    std::size_t buffer;
    std::size_t least;
    std::size_t fails_at;
    std::string read;  // what the buffer holds, or "!" and the failure
  } cases[] = {
      {10, 10, 100, "abcdefghij"},        {10, 4, 100, "abcdef"},
      {20, 20, 100, "abcdefghij"},        {10, 0, 100, ""},
      {10, 10, 5, "!Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffer << " " << c.least << " " << c.fails_at);
    TrickleInput file("abcdefghij", c.fails_at);
    std::vector<char> buffer(c.buffer);
    Result<std::size_t> got = read_at_least(file, buffer, c.least);
    EXPECT_EQ(got ? std::string(buffer.data(), *got) : "!" + got.error().message,
              c.read);
  }
}

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The file "F" of `files` through a FirstBytesInput.
std::unique_ptr<FirstBytesInput> first_bytes_of(MemoryFileSystem& files,
                                                std::size_t length,
                                                std::string_view left_out = {}) {
  auto file = files.open_input("F");
  EXPECT_TRUE(file.ok());
  return std::make_unique<FirstBytesInput>(std::move(*file), length, left_out);
}

// Everything `input` gives up to its end, read `size` bytes at a time, or the
// message of the read that failed, marked with "!".
std::string read_through(InputFile& input, std::size_t size) {
  std::string bytes;
  std::vector<char> buffer(size);
  for (;;) {
    Result<std::size_t> got = input.read(buffer);
    if (!got) return bytes + "!" + got.error().message;
    if (*got == 0) return bytes;
    bytes.append(buffer.data(), *got);
  }
}

TEST(FirstBytesInputTest, GivesTheFileWithoutTheLeftOutPrefix) {
  const struct {
    std::string file;
    std::size_t length;
    std::string_view left_out;
    std::string first;  // what first_bytes() gives
    std::string read;   // what the reads give
  } cases[] = {
      {"07-14-1995\r\n", 13, {}, "07-14-1995\r\n", "07-14-1995\r\n"},
      {"07-14-1995\r\n\r\n", 13, {}, "07-14-1995\r\n\r", "07-14-1995\r\n\r\n"},
      {"", 13, {}, "", ""},
      {std::string(kMark) + "A\r\n", 3, kMark, std::string(kMark), "A\r\n"},
      {std::string(kMark), 3, kMark, std::string(kMark), ""},
      {std::string(kMark) + std::string(kMark), 3, kMark, std::string(kMark),
       std::string(kMark)},
      {"\xEF\xBB", 3, kMark, "\xEF\xBB", "\xEF\xBB"},
      {"AB" + std::string(kMark), 3, kMark, "AB\xEF", "AB" + std::string(kMark)},
  };
  for (const auto& c : cases) {
    // Reads smaller than the first bytes, as large, and larger; with or without a
    // look at the first bytes beforehand; and again after a rewind.
    for (std::size_t size : {1, 2, 3, 4096}) {
      for (bool look : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(c.file) << ", reads of " << size
                     << (look ? ", looked at first" : ""));
        MemoryFileSystem files;
        files.add_file("F", c.file);
        auto input = first_bytes_of(files, c.length, c.left_out);
        if (look) {
          Result<std::string_view> first = input->first_bytes();
          ASSERT_TRUE(first.ok());
          EXPECT_EQ(*first, c.first);
        }
        EXPECT_EQ(read_through(*input, size), c.read);
        EXPECT_EQ(input->first_bytes().value(), c.first);
        ASSERT_TRUE(input->rewind().ok());
        EXPECT_EQ(read_through(*input, size), c.read);
      }
    }
  }
}

// How many reads of "F" the file system was asked for.
int reads_of_f(const MemoryFileSystem& files) {
  int reads = 0;
  for (const std::string& name : files.operation_names()) reads += name == "read F";
  return reads;
}

TEST(FirstBytesInputTest, TheFirstBytesAreReadOnce) {
  const struct {
    const char* what;
    std::string file;
    std::size_t length;
    std::string_view left_out;
    bool look;  // first_bytes() before the reads
    int reads;  // of the file, in blocks larger than it
  } cases[] = {
      // Into the first read's block, and once more to find the end.
      {"a mark left out", std::string(kMark) + "DOOR.SYS\r\n", 3, kMark, false, 2},
      {"no mark", "DOOR.SYS\r\n", 3, kMark, false, 2},
      // Into memory: a file shorter than its first bytes is read through there.
      {"a short file looked at", "07-14-1995\r\n", 13, {}, true, 2},
      {"a longer file looked at", "07-14-1995\r\nmore", 13, {}, true, 3},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("F", c.file);
    auto input = first_bytes_of(files, c.length, c.left_out);
    if (c.look) {
      ASSERT_TRUE(input->first_bytes().ok()) << c.what;
    }
    read_through(*input, 4096);
    EXPECT_EQ(reads_of_f(files), c.reads) << c.what;
  }
}

// A file held whole gives the same bytes, from its first, as often as it is read
// from there; only its first reading touches the file.
TEST(ReadWholeWhenSmallTest, GivesTheFileWholeAndReadsItOnceWhenItFitsOneBlock) {
  const struct {
    std::size_t size;
    bool held;
  } cases[] = {
      {0, true},
      {174, true},
      {4097, true},
      {kBlockSize, true},
      {kBlockSize + 1, false},
      {3 * kBlockSize + 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes");
    std::string bytes(c.size, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>(i);
    MemoryFileSystem files;
    files.add_file("F", bytes);
    auto opened = files.open_input("F");
    ASSERT_TRUE(opened.ok());
    auto whole = read_whole_when_small(std::move(*opened));
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    const int reads = reads_of_f(files);
    EXPECT_EQ(read_through(**whole, 1000), bytes);
    ASSERT_TRUE((*whole)->rewind().ok());
    EXPECT_EQ(read_through(**whole, 4096), bytes);
    EXPECT_EQ(reads_of_f(files) == reads, c.held);
  }
}

TEST(ReadWholeWhenSmallTest, AFailedReadIsItsFailure) {
  MemoryFileSystem files;
  files.add_file("F", std::string(10000, 'x'));
  files.fail_read("F", 5000, {ErrorCode::kIoError, "disk fault"});
  auto opened = files.open_input("F");
  ASSERT_TRUE(opened.ok());
  auto whole = read_whole_when_small(std::move(*opened));
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().message, "disk fault");
}

TEST(FirstBytesInputTest, AFailedReadIsTheInputsFailure) {
  const Error fault{ErrorCode::kIoError, "disk fault"};
  const struct {
    std::size_t after;  // bytes of the file read before the fault
    std::string read;
  } cases[] = {
      {0, "!disk fault"},
      {2, "!disk fault"},  // inside the mark
      {5, "DO!disk fault"},
  };
  for (const auto& c : cases) {
    for (std::size_t size : {1, 4096}) {
      SCOPED_TRACE(testing::Message()
                   << "failing after " << c.after << ", reads of " << size);
      MemoryFileSystem files;
      files.add_file("F", std::string(kMark) + "DOOR.SYS\r\n");
      files.fail_read("F", c.after, fault);
      if (c.after < kMark.size()) {
        EXPECT_EQ(first_bytes_of(files, 3, kMark)->first_bytes().error(), fault);
      }
      auto input = first_bytes_of(files, 3, kMark);
      EXPECT_EQ(read_through(*input, size), c.read);
    }
  }
}

}  // namespace
}  // namespace zorva
