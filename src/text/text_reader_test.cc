#include "text/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {
namespace {

using namespace std::string_literals;

// Serves `data` in reads of at most `chunk` bytes. With `fail_after`, every read
// from that byte on fails; with `fail_rewind`, rewind fails.
class StringFile : public InputFile {
 public:
  StringFile(std::string data, std::size_t chunk,
             std::optional<std::size_t> fail_after = std::nullopt,
             bool fail_rewind = false)
      : data_(std::move(data)),
        chunk_(chunk),
        fail_after_(fail_after),
        fail_rewind_(fail_rewind) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    std::size_t end = data_.size();
    if (fail_after_) {
      if (position_ >= *fail_after_) return Error{ErrorCode::kIoError, "disk fault"};
      end = std::min(end, *fail_after_);
    }
    std::size_t count = std::min({chunk_, buffer.size(), end - position_});
    std::memcpy(buffer.data(), data_.data() + position_, count);
    position_ += count;
    return count;
  }

  Status rewind() override {
    if (fail_rewind_) return Error{ErrorCode::kIoError, "cannot seek"};
    position_ = 0;
    return {};
  }

 private:
  std::string data_;
  std::size_t chunk_;
  std::optional<std::size_t> fail_after_;
  bool fail_rewind_;
  std::size_t position_ = 0;
};

// Every case is read with each of these read sizes and must read alike.
constexpr std::size_t kChunkSizes[] = {1, 2, 3, 7, 8192, 100000};

TextReader reader_for(std::string data, std::size_t chunk,
                      std::optional<std::size_t> fail_after = std::nullopt,
                      StrayCrs stray_crs = StrayCrs::kEndLines) {
  Result<TextReader> reader = TextReader::from_file(
      std::make_unique<StringFile>(std::move(data), chunk, fail_after), stray_crs);
  EXPECT_TRUE(reader.ok()) << reader.error().message;
  return std::move(reader).value();
}

std::string describe(const Result<std::string>& text) {
  return text ? *text : "!" + text.error().message;
}

std::string describe(const Result<double>& number) {
  if (!number) return "!" + number.error().message;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *number);
  return std::string(buffer, end);
}

// Runs `ops` on `reader` and gives one result per op. L: read_line,
// V: read_line_view, T: read_text_item, N: read_number_item, E: at_end, C: close. A
// failed read shows as "!" and its message.
std::vector<std::string> run(TextReader& reader, std::string_view ops) {
  std::vector<std::string> results;
  for (char op : ops) {
    switch (op) {
      case 'L':
        results.push_back(describe(reader.read_line()));
        break;
      case 'V': {
        std::string_view line;
        Status read = reader.read_line_view(line);
        results.push_back(read ? std::string(line) : "!" + read.error().message);
        break;
      }
      case 'T':
        results.push_back(describe(reader.read_text_item()));
        break;
      case 'N':
        results.push_back(describe(reader.read_number_item()));
        break;
      case 'E':
        results.push_back(reader.at_end() ? "end" : "more");
        break;
      case 'C':
        reader.close();
        results.push_back("closed");
        break;
      default:
        ADD_FAILURE() << "unknown op " << op;
    }
  }
  return results;
}

struct Case {
  std::string input;
  std::string_view ops;
  std::vector<std::string> expected;
};

void expect_reads(const Case& c, StrayCrs stray_crs = StrayCrs::kEndLines) {
  // Lines read as views read alike.
  std::string as_views(c.ops);
  std::replace(as_views.begin(), as_views.end(), 'L', 'V');
  for (std::size_t chunk : kChunkSizes) {
    for (std::string_view ops : {c.ops, std::string_view(as_views)}) {
      TextReader reader = reader_for(c.input, chunk, std::nullopt, stray_crs);
      EXPECT_EQ(run(reader, ops), c.expected)
          << testing::PrintToString(c.input) << " read " << chunk
          << " bytes at a time, " << ops;
    }
  }
}

TEST(TextReaderTest, LinesEndAtCrOnly) {
  static const Case cases[] = {
      {"abc\r\n", "LEL", {"abc", "end", "!past end of file"}},
      {"abc", "LEL", {"abc", "end", "!past end of file"}},
      {"abc\r\nx", "ELELE", {"more", "abc", "more", "x", "end"}},
      {"", "ELE", {"end", "!past end of file", "end"}},
      {"a\rb\rc", "LLLE", {"a", "b", "c", "end"}},
      {"abc\r", "LE", {"abc", "end"}},
      {"abc\r\r\n", "LLE", {"abc", "", "end"}},
      {"\r\n\r\n", "LLE", {"", "", "end"}},
      // An LF alone is data, and so is one CR directly after it.
      {"a\nb\nc\r\n", "LE", {"a\nb\nc", "end"}},
      {"abc\n\rdef\r\n", "LE", {"abc\n\rdef", "end"}},
      {"a\n\r\rb\r\n", "LLE", {"a\n\r", "b", "end"}},
      {"\n\r\n", "L", {"\n\r\n"}},
      {"  a \"q\", \t\r\n", "L", {"  a \"q\", \t"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

TEST(TextReaderTest, EndOfFileMarkEndsTheData) {
  static const Case cases[] = {
      {"abc\r\n\x1a"s + "def\r\n", "ELEL", {"more", "abc", "end", "!past end of file"}},
      {"ab\x1a"s + "c\r\n", "LEL", {"ab", "end", "!past end of file"}},
      {"\x1a\r\n", "ELT", {"end", "!past end of file", "!past end of file"}},
      {"\"ab\x1a"s + "c\"", "TE", {"ab", "end"}},
      {"1\x1a"s + "2", "NEN", {"1", "end", "!past end of file"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

TEST(TextReaderTest, NulIsSkippedButCountsForAtEnd) {
  static const Case cases[] = {
      {"a\0b\0\r\n"s, "LE", {"ab", "end"}},
      {"abc\r\n\0"s, "LELE", {"abc", "more", "", "end"}},
      {"\0"s, "ELE", {"more", "", "end"}},
      {"\0"s, "ET", {"more", "!past end of file"}},
      // NUL stands between nothing: LF NUL CR is LF CR, CR NUL LF is CR LF.
      {"a\n\0\rb\r\n"s, "LE", {"a\n\rb", "end"}},
      {"a\r\0\nb"s, "LLE", {"a", "b", "end"}},
      {" \0 x\0y,\0\"\0z\"\r\n"s, "TTE", {"xy", "z", "end"}},
      {"1\0 2\0\r\0\n"s, "NNE", {"1", "2", "end"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

TEST(TextReaderTest, FileWithoutCrReadsLfAsCrLf) {
  static const Case cases[] = {
      {"a\nb\n", "LLEL", {"a", "b", "end", "!past end of file"}},
      {"a\n\nb", "LLLE", {"a", "", "b", "end"}},
      {"a\n", "ELE", {"more", "a", "end"}},
      {"SMITH, JOHN\n42\n", "TTNE", {"SMITH", "JOHN", "42", "end"}},
      {"x\ny", "TET", {"x", "more", "y"}},
      // at_end gives back a CR made from an LF; the LF still follows it.
      {"a,\nb\n", "TETTE", {"a", "more", "", "b", "end"}},
      {"1 \n2\n", "NENE", {"1", "more", "2", "end"}},
      {"\"a\nb\"\n\"c\n", "TTE", {"a\r\nb", "c\r\n", "end"}},
      {"a\n\x1a\r", "LE", {"a\n", "end"}},  // the CR past the mark counts
      {"a\n\x1a"s + "b\n", "LEL", {"a", "end", "!past end of file"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

// A board that writes binary bytes into a line of its LF file (a password, a
// count) may write a CR among them; such a CR is a byte of its line. A file of
// CR LF lines, or of lines that end in CR alone, reads by the CRs as before.
TEST(TextReaderTest, StrayCrsInLfLinesAreBytesOfTheirLines) {
  const std::string far = std::string(600, 'x');  // beyond the first block
  static const Case in_lf_lines[] = {
      {"a\rb\nc\n", "LLEL", {"a\rb", "c", "end", "!past end of file"}},
      // A password of binary bytes, then the low byte of the number of calls.
      {"\r\xF0\xD7\x02\n20\n2\n", "LLLE", {"\r\xF0\xD7\x02", "20", "2", "end"}},
      {"\r\xF0\r\xD7\n\n20\n", "LLLE", {"\r\xF0\r\xD7", "", "20", "end"}},
      {"a\rb\n", "LE", {"a\rb", "end"}},  // as many CRs as LFs
      {"a\r\0b\n"s, "LE", {"a\rb", "end"}},
      {"a\n\rb", "LLE", {"a", "\rb", "end"}},
      {"a\rb,c\n", "TTE", {"a\rb", "c", "end"}},
      {"1\r2\n3\n", "NNE", {"12", "3", "end"}},  // by the number rule
      {"a\rb\n\x1a"s + "c\n", "LEL", {"a\rb", "end", "!past end of file"}},
      {far + "\r" + far + "\n" + far + "\n", "LLE", {far + "\r" + far, far, "end"}},
  };
  for (const Case& c : in_lf_lines) expect_reads(c, StrayCrs::kInLfLines);

  static const Case by_crs[] = {
      // A CR directly before an LF, a NUL between them or not, or beyond the
      // first block.
      {"a\r\nb\nc\rd\n", "LLLE", {"a", "b\nc", "d\n", "end"}},
      {"a\rb\nc\r\0\nd\n"s, "LLLE", {"a", "b\nc", "d\n", "end"}},
      {"a\rb\n" + far + "\r\n", "LLE", {"a", "b\n" + far, "end"}},
      // More CRs than LFs: lines that end in CR alone, one LF among them; and
      // past the end-of-file mark, the whole file looked at.
      {"a\rb\rc\nd", "LLLE", {"a", "b", "c\nd", "end"}},
      {"a\rb\n\x1a\r\r"s, "LLE", {"a", "b\n", "end"}},
      // A password that ends in CR: a CR LF.
      {"\r\xF0\r\n20\n", "LLLE", {"", "\xF0", "20\n", "end"}},
      // No LF: one line to its CR.
      {"a\r", "LE", {"a", "end"}},
  };
  for (const Case& c : by_crs) expect_reads(c, StrayCrs::kInLfLines);

  // Every other file reads by its CRs.
  expect_reads({"a\rb\nc\n", "LLE", {"a", "b\nc\n", "end"}});
}

TEST(TextReaderTest, ALineViewLastsThroughAtEnd) {
  // As the log's read-back reads: the line before stays in use while at_end()
  // looks ahead, whether the block ends with that line or not.
  const std::string data =
      "FIRST\r\n\r\nTHIRD LINE\r\n" + std::string(300, 'x') + "\r\nN\0UL\r\nLAST"s;
  const std::vector<std::string> expected = {
      "FIRST", "", "THIRD LINE", std::string(300, 'x'), "NUL", "LAST"};
  for (std::size_t chunk : kChunkSizes) {
    TextReader reader = reader_for(data, chunk);
    std::vector<std::string> seen;
    std::string_view line;
    while (!reader.at_end()) {
      if (!seen.empty()) {
        EXPECT_EQ(line, seen.back()) << "read " << chunk;
      }
      ASSERT_TRUE(reader.read_line_view(line).ok());
      seen.emplace_back(line);
    }
    EXPECT_EQ(seen, expected) << "read " << chunk << " bytes at a time";
  }
}

TEST(TextReaderTest, LineBytesAtEveryPlaceInAWord) {
  // Bytes that a line read treats apart, and ordinary ones, at each place of a
  // 57-byte line: within and around the words and the 16- and 32-byte blocks that
  // a line read looks at together, and the bytes it looks at one by one after them.
  for (std::size_t at = 0; at <= 56; ++at) {
    const std::string before(at, 'x');
    const std::string after = std::string(56 - at, '\xE3') + "\r\n";
    const std::string rest = after.substr(0, after.size() - 2);
    const Case cases[] = {
        {before + '\0' + after, "LE", {before + rest, "end"}},
        {before + '\t' + after, "LE", {before + '\t' + rest, "end"}},
        {before + '\x1a' + after,
         "EL",
         {at == 0 ? "end" : "more", at == 0 ? "!past end of file" : before}},
        {before + "\r\n" + after, "LLE", {before, rest, "end"}},
        {before + "\n\r" + after, "LE", {before + "\n\r" + rest, "end"}},
    };
    for (const Case& c : cases) expect_reads(c);
  }
}

TEST(TextReaderTest, CrsOfAnAppendedLineDoNotCount) {
  const struct {
    std::string input;
    std::size_t added_crs;
    std::vector<std::string> expected;
  } cases[] = {
      {"a\nb\nNEW\r\n", 1, {"a", "b", "NEW", "end"}},
      {"a\nb\nNE\r\nW\r\n", 2, {"a", "b", "NE", "W", "end"}},
      // One CR more than the appended line brought: read as it is.
      {"a\r\nb\nNEW\r\n", 1, {"a", "b\nNEW", "end"}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : kChunkSizes) {
      Result<TextReader> reader = TextReader::from_file(
          std::make_unique<StringFile>(c.input, chunk), c.added_crs);
      ASSERT_TRUE(reader.ok());
      std::string ops(c.expected.size() - 1, 'L');
      EXPECT_EQ(run(*reader, ops + "E"), c.expected)
          << testing::PrintToString(c.input) << " read " << chunk << " bytes at a time";
    }
  }
}

TEST(TextReaderTest, TextItems) {
  static const Case cases[] = {
      {"  Y  \r\n", "TE", {"Y", "end"}},
      {"\"  Y  \"\r\n", "TE", {"  Y  ", "end"}},
      {"a,b\r\n", "TTE", {"a", "b", "end"}},
      {"\r\n", "TE", {"", "end"}},
      {"\"x, y\"\r\n", "TE", {"x, y", "end"}},
      {"\tx\r\n", "T", {"x"}},
      {"x\t \r\n", "T", {"x\t"}},
      {"SMITH, JOHN\r\n", "TTE", {"SMITH", "JOHN", "end"}},
      {"\"abc\"def,ghi\r\n", "TTTE", {"abc", "def", "ghi", "end"}},
      {"\"abc,\r\ndef\r\n", "TET", {"abc,\r\ndef\r\n", "end", "!past end of file"}},
      {"\"\"\r\n", "TE", {"", "end"}},
      {"abc", "TE", {"abc", "end"}},
      {"   ", "ET", {"more", "!past end of file"}},
      // LF bytes are dropped, and a CR directly after one does not end the item.
      {"\n\rabc\r\n", "TE", {"abc", "end"}},
      {"a\nb\n\rc\rd", "TT", {"abc", "d"}},
      // A quote after a tab or a dropped LF still quotes, but a comma in it
      // ends the item.
      {"\t\"a b\" c\r\n", "TE", {"a b", "end"}},
      {"\n\"q\r\n", "TE", {"q", "end"}},
      {"\t\"a,b\"\r\n", "TTE", {"a", "b\"", "end"}},
      // The separator step after a quoted item.
      {"\"a\"  ,b\r\n", "TTE", {"a", "b", "end"}},
      {"\"a\"  \r\nb", "TT", {"a", "b"}},
      {"\"a\"\rb", "TT", {"a", "b"}},
      {"\"a\" \"b\"", "TTE", {"a", "b", "end"}},
      {"\"a\",,\r\n", "TTT", {"a", "", ""}},
      // Items leave the rest of a line to the next read.
      {"a,b\r\nline two\r\n", "TLL", {"a", "b", "line two"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

TEST(TextReaderTest, NumberItems) {
  static const Case cases[] = {
      {"10\r\n", "NE", {"10", "end"}},
      {"\r\n", "NE", {"0", "end"}},
      {"12 ,34", "NNE", {"12", "34", "end"}},
      {"1\t2", "NE", {"12", "end"}},
      {"1 2", "NNE", {"1", "2", "end"}},
      {"1 \r2", "NN", {"1", "2"}},
      {"1 \r\n\r\n", "NNE", {"1", "0", "end"}},
      {"  7,x\r\n", "NNE", {"7", "0", "end"}},
      {"-3.5e1 \r\n4", "NNE", {"-35", "4", "end"}},
      {"\"5\",6", "NN", {"0", "6"}},
      // LF is collected and ignored; a CR directly after it is dropped.
      {"1\n\r2\r\n3", "NN", {"12", "3"}},
      {"   ", "N", {"!past end of file"}},
      // A failed conversion still consumes its item.
      {"5.5%,7\r\n", "NN", {"!type mismatch", "7"}},
      {"1E400 8", "NN", {"!overflow", "8"}},
      {"5,a b\r\nc", "NNTL", {"5", "0", "b", "c"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

TEST(TextReaderTest, LongestTextAndBeyond) {
  const std::string full(kMaxTextLength, 'x');
  const std::string over(kMaxTextLength + 1, 'x');
  const std::string huge(1 << 20, 'x');
  static const char kLine[] = "!line too long";
  static const char kItem[] = "!item too long";
  const struct {
    const char* what;
    Case c;
  } cases[] = {
      {"longest line", {full + "\r\nnext\r\n", "LLE", {full, "next", "end"}}},
      {"line one over", {over + "\r\nnext\r\n", "LLE", {kLine, "next", "end"}}},
      {"1 MB line", {huge + "\r\nnext\r\n", "LLE", {kLine, "next", "end"}}},
      {"1 MB Unix line", {huge + "\nnext\n", "LLE", {kLine, "next", "end"}}},
      {"longest quoted", {"\"" + full + "\",n", "TTE", {full, "n", "end"}}},
      {"quoted one over", {"\"" + over + "\",n", "TTE", {kItem, "n", "end"}}},
      {"unclosed quote", {"\"" + huge + "\r\n", "TE", {kItem, "end"}}},
      {"longest unquoted", {full + ",n", "TT", {full, "n"}}},
      {"unquoted one over", {over + "  ,n", "TT", {kItem, "n"}}},
      {"number one over",
       {std::string(kMaxTextLength + 1, '0') + ",5", "NN", {kItem, "5"}}},
  };
  for (const auto& [what, c] : cases) {
    for (std::size_t chunk : {std::size_t{7}, std::size_t{8192}}) {
      TextReader reader = reader_for(c.input, chunk);
      EXPECT_EQ(run(reader, c.ops), c.expected)
          << what << ", read " << chunk << " bytes at a time";
    }
  }
}

TEST(TextReaderTest, RefusedReadFailsTheReadThatNeededIt) {
  static const struct {
    std::string input;
    std::size_t fail_after;
    std::string_view ops;
    std::vector<std::string> expected;
  } cases[] = {
      {"abc\r\ndef\r\nghi\r\n",
       7,
       "LLEL",
       {"abc", "!disk fault", "end", "!past end of file"}},
      // at_end keeps a refused look-ahead for the next read to report.
      {"abc\r\ndef\r\n", 5, "LEELE", {"abc", "more", "more", "!disk fault", "end"}},
      // The byte after a CR is needed to know whether an LF follows.
      {"abc\r\n", 4, "LE", {"!disk fault", "end"}},
      {"x\r\na,b,c", 6, "TTTT", {"x", "a", "!disk fault", "!past end of file"}},
      {"\r\n\"abc\"  x", 8, "TTN", {"", "!disk fault", "!past end of file"}},
      {"\r\n12 34", 4, "NNN", {"0", "!disk fault", "!past end of file"}},
      {"a\rb\nc\n", 3, "LL", {"a", "!disk fault"}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : kChunkSizes) {
      TextReader reader = reader_for(c.input, chunk, c.fail_after);
      EXPECT_EQ(run(reader, c.ops), c.expected)
          << testing::PrintToString(c.input) << " failing after " << c.fail_after
          << " bytes, read " << chunk << " bytes at a time";
    }
  }
}

TEST(TextReaderTest, RefusedLookForCrFailsTheOpen) {
  static const struct {
    std::string input;
    std::size_t read_size;
    std::optional<std::size_t> fail_after;
    bool fail_rewind;
    std::string message;
  } cases[] = {
      {"abc\ndef\n", 8192, 5, false, "disk fault"},  // no CR before the refusal
      {"abc\r\n", 8192, 0, false, "disk fault"},
      // The first read holds no CR, so the reader goes back to the start.
      {"abc\r\n", 2, std::nullopt, true, "cannot seek"},
  };
  for (const auto& c : cases) {
    Result<TextReader> reader = TextReader::from_file(std::make_unique<StringFile>(
        c.input, c.read_size, c.fail_after, c.fail_rewind));
    ASSERT_FALSE(reader.ok()) << testing::PrintToString(c.input);
    EXPECT_EQ(reader.error(), (Error{ErrorCode::kIoError, c.message}))
        << testing::PrintToString(c.input);
  }
}

TEST(TextReaderTest, ClosedReader) {
  static const Case cases[] = {
      {"abc\r\n",
       "CELTN",
       {"closed", "end", "!the file is closed", "!the file is closed",
        "!the file is closed"}},
      {"abc\r\ndef\r\n", "LCEL", {"abc", "closed", "end", "!the file is closed"}},
  };
  for (const Case& c : cases) expect_reads(c);
}

TEST(TextReaderTest, FailuresCarryTheirCodes) {
  static const struct {
    std::string input;
    std::string_view ops_before;
    char op;
    ErrorCode code;
  } cases[] = {
      {"", "", 'L', ErrorCode::kPastEnd},
      {"", "", 'T', ErrorCode::kPastEnd},
      {"", "", 'N', ErrorCode::kPastEnd},
      {"a", "C", 'L', ErrorCode::kNotOpen},
      {"a", "C", 'T', ErrorCode::kNotOpen},
      {"a", "C", 'N', ErrorCode::kNotOpen},
      {std::string(kMaxTextLength + 1, 'x'), "", 'L', ErrorCode::kTooLong},
      {std::string(kMaxTextLength + 1, 'x'), "", 'T', ErrorCode::kTooLong},
      {std::string(kMaxTextLength + 1, '1'), "", 'N', ErrorCode::kTooLong},
      {"1E400", "", 'N', ErrorCode::kOverflow},
      {"1.5&", "", 'N', ErrorCode::kTypeMismatch},
  };
  for (const auto& c : cases) {
    TextReader reader = reader_for(c.input, 8192);
    run(reader, c.ops_before);
    std::optional<Error> error;
    if (c.op == 'N') {
      Result<double> number = reader.read_number_item();
      if (!number) error = number.error();
    } else {
      Result<std::string> text =
          c.op == 'L' ? reader.read_line() : reader.read_text_item();
      if (!text) error = text.error();
    }
    ASSERT_TRUE(error.has_value()) << testing::PrintToString(c.input) << " " << c.op;
    EXPECT_EQ(error->code, c.code) << testing::PrintToString(c.input) << " " << c.op;
  }
}

TEST(TextReaderTest, OpenReadsThroughTheFileSystem) {
  MemoryFileSystem files;
  files.add_file("DOOR.SYS", "COM1:\r\n");

  Result<TextReader> door = TextReader::open(files, "DOOR.SYS");
  ASSERT_TRUE(door.ok()) << door.error().message;
  EXPECT_EQ(run(*door, "LE"), (std::vector<std::string>{"COM1:", "end"}));

  Result<TextReader> missing = TextReader::open(files, "door.bak");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ErrorCode::kNotFound);
}

}  // namespace
}  // namespace zorva
