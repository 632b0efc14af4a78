// The four reads of TextReader, in an order the input chooses, over a file the
// input holds, and text_to_number over the same bytes. Beyond crashes it checks
// what every reader promises: no value holds a NUL or exceeds the longest text,
// at_end consumes nothing and tells exactly whether a line is left, the end once
// met stays met, numbers are finite and never a negative zero, a file read in
// small pieces reads as it does whole, and a file without CR reads as its CR LF
// form does. All of it holds for a reader that keeps stray CRs in LF lines too,
// which reads a file without CR as every reader does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "fuzz_input.h"
#include "platform/file_system.h"
#include "platform/result.h"
#include "text/text_reader.h"
#include "text/text_to_number.h"

namespace zorva::fuzz {
namespace {

// Serves a file's bytes in pieces of at most `piece` bytes.
class PieceFile : public InputFile {
 public:
  PieceFile(std::string bytes, std::size_t piece)
      : bytes_(std::move(bytes)), piece_(piece) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    std::size_t count = std::min({piece_, buffer.size(), bytes_.size() - position_});
    std::memcpy(buffer.data(), bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  Status rewind() override {
    position_ = 0;
    return {};
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

std::string code_of(const Error& error) {
  std::string code = std::to_string(static_cast<int>(error.code));
  code.insert(code.begin(), 'E');
  return code;
}

// Every bit of `value`, as text.
std::string exactly(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// `value` with `kind` in front, for a transcript.
std::string entry(char kind, const std::string& value) {
  std::string text(1, kind);
  text += value;
  return text;
}

void check_number(double value, const std::string& where) {
  ZORVA_FUZZ_CHECK(std::isfinite(value), where);
  ZORVA_FUZZ_CHECK(!(value == 0 && std::signbit(value)), where + ": negative zero");
}

void check_text(const std::string& value, const std::string& where) {
  ZORVA_FUZZ_CHECK(value.find('\0') == std::string::npos, where + ": holds a NUL");
  ZORVA_FUZZ_CHECK(value.size() <= kMaxTextLength, where + ": too long");
}

// Carries out `operations` on the file `bytes`, served in pieces of `piece`
// bytes, checking each read, and gives a transcript of what each read gave.
std::string read_through(const std::string& bytes, std::size_t piece,
                         const std::string& operations,
                         StrayCrs stray_crs = StrayCrs::kEndLines) {
  auto opened =
      TextReader::from_file(std::make_unique<PieceFile>(bytes, piece), stray_crs);
  ZORVA_FUZZ_CHECK(opened.ok(), "a file in memory could not be read");
  TextReader& reader = *opened;
  std::string transcript;
  bool ended = false;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const std::string where = "operation " + std::to_string(i);
    const bool at_end = reader.at_end();
    ZORVA_FUZZ_CHECK(reader.at_end() == at_end, where + ": at_end consumed a byte");
    if (ended) ZORVA_FUZZ_CHECK(at_end, where + ": the end came back");
    switch (operations[i] % 4) {
      case 0: {
        auto line = reader.read_line();
        const bool past_end = !line && line.error().code == ErrorCode::kPastEnd;
        ZORVA_FUZZ_CHECK(past_end == at_end,
                         where + ": at_end did not say whether a line is left");
        if (line) check_text(*line, where);
        transcript += line ? entry('L', *line) : code_of(line.error());
        break;
      }
      case 1: {
        auto item = reader.read_text_item();
        if (at_end) ZORVA_FUZZ_CHECK(!item, where + ": a text item after the end");
        if (item) check_text(*item, where);
        transcript += item ? entry('T', *item) : code_of(item.error());
        break;
      }
      case 2: {
        auto number = reader.read_number_item();
        if (at_end) ZORVA_FUZZ_CHECK(!number, where + ": a number after the end");
        if (number) check_number(*number, where);
        transcript += number ? entry('N', exactly(*number)) : code_of(number.error());
        break;
      }
      default:
        transcript += at_end ? "A1" : "A0";
        break;
    }
    transcript += '\n';
    ended = reader.at_end();
  }
  return transcript;
}

void check_text_to_number(const std::string& text) {
  auto number = text_to_number(text);
  if (!number) {
    ZORVA_FUZZ_CHECK(number.error().code == ErrorCode::kOverflow ||
                         number.error().code == ErrorCode::kTypeMismatch,
                     "text_to_number failed with " + code_of(number.error()));
    return;
  }
  check_number(*number, "text_to_number");
  // Without the radix form's "&" and without a nonzero digit, nothing is worth
  // more than 0.
  if (text.find('&') == std::string::npos &&
      text.find_first_of("123456789") == std::string::npos) {
    ZORVA_FUZZ_CHECK(*number == 0, "a number without a nonzero digit");
  }
}

}  // namespace
}  // namespace zorva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::fuzz;
  FuzzInput input(data, size);
  const std::string operations = input.text();
  const std::size_t piece = 1 + input.below(16);
  const std::string file = input.rest();

  check_text_to_number(file);
  const std::string whole = read_through(file, 512, operations);
  ZORVA_FUZZ_CHECK(
      read_through(file, piece, operations) == whole,
      "read in pieces of " + std::to_string(piece) + " it reads otherwise");
  const std::string in_lf_lines =
      read_through(file, 512, operations, zorva::StrayCrs::kInLfLines);
  ZORVA_FUZZ_CHECK(
      read_through(file, piece, operations, zorva::StrayCrs::kInLfLines) == in_lf_lines,
      "with stray CRs in LF lines, read in pieces of " + std::to_string(piece) +
          " it reads otherwise");
  if (file.find('\r') == std::string::npos) {
    std::string with_cr;
    for (char c : file) with_cr += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ZORVA_FUZZ_CHECK(read_through(with_cr, 512, operations) == whole,
                     "a file without CR reads otherwise than with CR LF");
    ZORVA_FUZZ_CHECK(in_lf_lines == whole,
                     "a file without CR reads otherwise with stray CRs in LF lines");
  }
  return 0;
}
