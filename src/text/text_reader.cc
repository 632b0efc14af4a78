#include "text/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "text/text_to_number.h"

namespace zorva {
namespace {

// What take() gives when the data has ended (or the file system refused a read).
constexpr int kEnd = -1;
// The give-back slot when it holds no byte.
constexpr int kNoByte = -2;
constexpr int kEndOfFileMark = 26;
// What take() gives for a CR that is a byte of its line, not a line end, in a file
// of LF lines (StrayCrs::kInLfLines); as a char it is the CR again.
constexpr int kCrInLine = 0x100 | '\r';

Error past_end() { return {ErrorCode::kPastEnd, "past end of file"}; }

// The bytes of one item. Bytes beyond kMaxTextLength are not stored; they only
// mark the item as too long.
struct Gathered {
  std::string bytes;
  bool too_long = false;

  void add(int byte) {
    if (bytes.size() < kMaxTextLength) {
      bytes.push_back(static_cast<char>(byte));
    } else {
      too_long = true;
    }
  }
};

// The value of an unquoted text item from its collected bytes.
std::string unquoted_value(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  bytes.remove_prefix(start);
  if (bytes.front() == '"') {
    // A quote after tabs or dropped LFs still quotes, up to the next quote.
    bytes.remove_prefix(1);
    return std::string(bytes.substr(0, bytes.find('"')));
  }
  return std::string(bytes.substr(0, bytes.find_last_not_of(' ') + 1));
}

bool is_line_byte(unsigned char c) {
  return c != 0 && c != '\n' && c != '\r' && c != 26;
}

#if defined(__GNUC__)
using Bytes = unsigned char __attribute__((vector_size(16)));

// Whether any lane of `lanes`, the result of a comparison, is set.
template <typename Lanes>
bool any_lane(Lanes lanes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The first of the 16 `bytes` from `p` on that is NUL, LF, CR or byte 26;
// nullptr when there is none.
const char* first_special_of(Bytes bytes, const char* p) {
  auto hit = (bytes == 0) | (bytes == '\n') | (bytes == '\r') | (bytes == 26);
  std::uint64_t halves[2];
  std::memcpy(halves, &hit, sizeof halves);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Each lane that hit is all ones: its place is the count of zero bits below.
  if (halves[0] != 0) return p + __builtin_ctzll(halves[0]) / 8;
  if (halves[1] != 0) return p + 8 + __builtin_ctzll(halves[1]) / 8;
#else
  if ((halves[0] | halves[1]) != 0) {
    for (int i = 0; i < 16; ++i) {
      if (!is_line_byte(static_cast<unsigned char>(p[i]))) return p + i;
    }
  }
#endif
  return nullptr;
}
#endif

// The first byte from `p` on that a line read must look at one by one: NUL, LF,
// CR or byte 26; `end` when there is none. Looks at 32 bytes at a time where the
// compiler has vectors, eight at a time otherwise.
const char* next_special(const char* p, const char* end) {
#if defined(__GNUC__)
  for (; end - p >= 32; p += 32) {
    Bytes low, high;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + 16, sizeof high);
    // Every byte looked for is below 32: one test of both halves finds the blocks
    // to look into, a TAB or another control byte among them passed over there.
    if (!any_lane((low < 32) | (high < 32))) continue;
    if (const char* found = first_special_of(low, p)) return found;
    if (const char* found = first_special_of(high, p + 16)) return found;
  }
  if (end - p >= 16) {
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if (any_lane(bytes < 32)) {
      if (const char* found = first_special_of(bytes, p)) return found;
    }
    p += 16;
  }
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // Only a word with a byte below 32 can hold one.
    if (((word - 32 * kOnes) & ~word & 128 * kOnes) == 0) continue;
    for (int i = 0; i < 8; ++i) {
      if (!is_line_byte(static_cast<unsigned char>(p[i]))) return p + i;
    }
  }
#endif
  while (p < end && is_line_byte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

// The open file, its block buffer, and the reading rules on top of them. Bytes
// pass three layers on their way to a read: the block buffer, which ends the data
// at byte 26; the Unix line end translation; and the one-byte give-back slot. A
// line read takes the runs of ordinary bytes, and a whole line that ends in CR LF
// within the block, straight from the block while the other two layers hold
// nothing.
class TextReader::Source {
 public:
  explicit Source(std::unique_ptr<InputFile> file)
      : file_(std::move(file)), buffer_(new (std::nothrow) char[kBlockSize]) {}

  // Whether the block buffer could be had.
  bool has_buffer() const { return buffer_ != nullptr; }

  // Looks through the file for more than `added_crs` CR bytes, or, for
  // StrayCrs::kInLfLines, for what tells LF lines with stray CRs. When the first
  // block settles it, or holds the whole file, the reads go on from that block;
  // otherwise the file is moved back to its start.
  Status detect_line_ends(std::size_t added_crs, StrayCrs stray_crs) {
    Status detected = stray_crs == StrayCrs::kInLfLines ? look_for_stray_crs()
                                                        : look_for_crs(added_crs);
    if (unix_line_ends_) plain_ = false;
    return detected;
  }

  // LF lines, their CRs bytes of their lines, in a file that holds no CR, or one
  // that holds an LF, no CR directly before an LF (NUL bytes between them count as
  // nothing) and no more CRs than LFs. Every byte of the file is looked at, those
  // after a byte 26 too, but for the rest of the file once a CR LF is seen.
  Status look_for_stray_crs() {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    bool after_cr = false;  // the last byte other than NUL was a CR
    bool cr_lf = false;
    auto settle = [&] {
      unix_line_ends_ = !cr_lf && (crs == 0 || (lfs > 0 && crs <= lfs));
      crs_in_lines_ = unix_line_ends_ && crs > 0;
    };
    for (int blocks = 0;; ++blocks) {
      Result<std::size_t> got = file_->read({buffer_.get(), kBlockSize});
      if (!got) return got.error();
      if (*got == 0) {
        settle();
        if (blocks <= 1) return {};
        break;
      }
      start_ = 0;
      filled_ = *got;
      for (char byte : std::string_view(buffer_.get(), *got)) {
        if (byte == '\0') continue;
        if (byte == '\n') {
          ++lfs;
          if (after_cr) {
            cr_lf = true;
            break;
          }
        } else if (byte == '\r') {
          ++crs;
        }
        after_cr = byte == '\r';
      }
      if (cr_lf) {
        settle();
        if (blocks == 0) return {};
        break;
      }
    }
    start_ = filled_ = 0;
    return file_->rewind();
  }

  Status look_for_crs(std::size_t added_crs) {
    std::size_t crs = 0;
    for (int blocks = 0;; ++blocks) {
      Result<std::size_t> got = file_->read({buffer_.get(), kBlockSize});
      if (!got) return got.error();
      if (*got == 0) {
        if (blocks <= 1) return {};
        break;
      }
      start_ = 0;
      filled_ = *got;
      const char* end = buffer_.get() + *got;
      for (const char* p = buffer_.get();
           (p = static_cast<const char*>(std::memchr(p, '\r', end - p))) != nullptr;
           ++p) {
        if (++crs > added_crs) {
          unix_line_ends_ = false;
          break;
        }
      }
      if (!unix_line_ends_) {
        if (blocks == 0) return {};
        break;
      }
    }
    start_ = filled_ = 0;
    return file_->rewind();
  }

  Result<bool> mark_followed_by(std::size_t count) {
    if (!at_mark_) return false;
    std::size_t following = filled_ - start_;
    while (following < count) {
      Result<std::size_t> got = file_->read({buffer_.get(), kBlockSize});
      if (!got) return got.error();
      if (*got == 0) return false;
      following += *got;
    }
    return true;
  }

  Status read_line_view(std::string_view& view) {
    // A view of the block only while at_end() needs no new block after it.
    if (take_line_in_block(view, 1)) return {};
    Status read = read_line(own_line_);
    view = own_line_;
    return read;
  }

  Status read_line(std::string& line) {
    line.clear();
    std::string_view in_block;
    if (take_line_in_block(in_block, 0)) {
      line.assign(in_block);
      return {};
    }
    int c = take();
    if (c == kEnd) return end_error();
    bool too_long = false;
    bool after_lf = false;
    for (; c != kEnd; c = take()) {
      if (c == '\r' && !after_lf) {
        end_line_after_cr();
        break;
      }
      if (c == 0 || c == '\n') plain_ = false;
      if (c != 0) {
        after_lf = c == '\n';
        const char byte = static_cast<char>(c);
        add(line, std::string_view(&byte, 1), too_long);
      }
      // The ordinary bytes that follow, straight from the block.
      if (given_back_ != kNoByte || pending_lf_ || ended_) continue;
      const char* run = buffer_.get() + start_;
      const char* special = next_special(run, buffer_.get() + filled_);
      if (special == run) continue;
      add(line, std::string_view(run, static_cast<std::size_t>(special - run)),
          too_long);
      start_ += static_cast<std::size_t>(special - run);
      after_lf = false;
      after_cr_data_ = false;
    }
    if (c == kEnd) plain_ = false;  // a line ended by the end of the data
    if (failure_) return *std::exchange(failure_, std::nullopt);
    if (too_long) return Error{ErrorCode::kTooLong, "line too long"};
    return {};
  }

  bool plain() const { return plain_ && !at_mark_; }

  Result<std::string> read_text_item() {
    plain_ = false;
    int c = skip_spaces();
    if (c == kEnd) return end_error();
    Gathered item;
    if (c == '"') {
      while ((c = next()) != kEnd && c != '"') item.add(c);
      separator_step();
      if (Status status = check(item, "item too long"); !status) return status.error();
      return std::move(item.bytes);
    }
    bool after_lf = false;
    for (; c != kEnd && c != ','; c = next()) {
      if (c == '\r') {
        if (after_lf) {
          after_lf = false;  // dropped, as the LF before it was
          continue;
        }
        take_lf_after_cr();
        break;
      }
      after_lf = c == '\n';
      if (!after_lf) item.add(c);
    }
    if (Status status = check(item, "item too long"); !status) return status.error();
    return unquoted_value(item.bytes);
  }

  Result<double> read_number_item() {
    plain_ = false;
    int c = skip_spaces();
    if (c == kEnd) return end_error();
    Gathered item;
    bool after_lf = false;
    for (; c != kEnd && c != ','; c = next()) {
      if (c == ' ') {
        separator_step();
        break;
      }
      if (c == '\r') {
        if (after_lf) {
          after_lf = false;
          continue;
        }
        take_lf_after_cr();
        break;
      }
      after_lf = c == '\n';
      item.add(c);
    }
    if (Status status = check(item, "item too long"); !status) return status.error();
    return text_to_number(item.bytes);
  }

  // A refused look-ahead leaves failure_ for the next read to report.
  bool at_end() {
    if (given_back_ == kNoByte && !pending_lf_ && !ended_ && start_ < filled_ &&
        buffer_[start_] != kEndOfFileMark) {
      return false;  // the usual case, seen in the block
    }
    int c = take();
    if (c == kEnd) return !failure_;
    give_back(c);
    return false;
  }

 private:
  // Takes the usual line, ordinary bytes and CR LF within the block, at once, when
  // at least `after` more bytes follow its line end in the block; whether it did.
  bool take_line_in_block(std::string_view& line, std::ptrdiff_t after) {
    if (given_back_ != kNoByte || pending_lf_ || ended_) return false;
    const char* begin = buffer_.get() + start_;
    const char* end = buffer_.get() + filled_;
    const char* special = next_special(begin, end);
    if (crs_in_lines_ || end - special < 2 + after || special[0] != '\r' ||
        special[1] != '\n' ||
        static_cast<std::size_t>(special - begin) > kMaxTextLength)
      return false;
    line = {begin, static_cast<std::size_t>(special - begin)};
    start_ = static_cast<std::size_t>(special + 2 - buffer_.get());
    after_cr_data_ = false;
    return true;
  }

  // Refills the buffer; false when the file has ended or its read failed.
  bool fill() {
    Result<std::size_t> got = file_->read({buffer_.get(), kBlockSize});
    if (!got) {
      failure_ = got.error();
      return false;
    }
    start_ = 0;
    filled_ = std::min(*got, kBlockSize);
    return filled_ != 0;
  }

  // The next byte of the data, or kEnd.
  int take_data() {
    if (ended_) return kEnd;
    if (start_ == filled_ && !fill()) {
      ended_ = true;
      return kEnd;
    }
    auto byte = static_cast<unsigned char>(buffer_[start_++]);
    if (byte == kEndOfFileMark) {
      ended_ = true;
      at_mark_ = true;
      return kEnd;
    }
    return byte;
  }

  // The next byte as the reads see it, or kEnd. In a file with Unix line ends
  // (no CR but those an appended line brought) each LF that follows no CR comes
  // as CR, then LF; in LF lines with stray CRs each LF does, and each CR comes as
  // kCrInLine.
  int take() {
    if (given_back_ != kNoByte) return std::exchange(given_back_, kNoByte);
    if (pending_lf_) {
      pending_lf_ = false;
      return '\n';
    }
    int c = take_data();
    if (crs_in_lines_) {
      if (c == '\r') return kCrInLine;
      if (c == '\n') {
        pending_lf_ = true;
        return '\r';
      }
      return c;
    }
    const bool after_cr = std::exchange(after_cr_data_, c == '\r');
    if (c == '\n' && unix_line_ends_ && !after_cr) {
      pending_lf_ = true;
      return '\r';
    }
    return c;
  }

  // Adds `bytes` to `line` as far as a text value holds them; marks the rest.
  static void add(std::string& line, std::string_view bytes, bool& too_long) {
    std::size_t room = kMaxTextLength - std::min(line.size(), kMaxTextLength);
    if (bytes.size() > room) too_long = true;
    line.append(bytes.substr(0, room));
  }

  // Makes `byte`, the one just taken, the next one to be taken.
  void give_back(int byte) { given_back_ = byte; }

  // take() without the NUL bytes.
  int next() {
    int c = take();
    while (c == 0) c = take();
    return c;
  }

  // The first byte that is not a space (nor NUL), or kEnd.
  int skip_spaces() {
    int c = next();
    while (c == ' ') c = next();
    return c;
  }

  // After a CR that ends a line: takes a directly following LF; anything else
  // there makes the file's bytes other than its lines.
  void end_line_after_cr() {
    int c = take();
    if (c == '\n') return;
    plain_ = false;
    while (c == 0) c = take();
    if (c != '\n' && c != kEnd) give_back(c);
  }

  // After a CR that ends a line or an item: takes a directly following LF.
  void take_lf_after_cr() {
    int c = next();
    if (c != '\n' && c != kEnd) give_back(c);
  }

  // Skips spaces, then takes a comma, or a CR with a directly following LF;
  // gives back any other byte.
  void separator_step() {
    int c = skip_spaces();
    if (c == '\r') {
      take_lf_after_cr();
    } else if (c != ',' && c != kEnd) {
      give_back(c);
    }
  }

  // The failure of a read that met the end before its first byte.
  Error end_error() {
    if (failure_) return *std::exchange(failure_, std::nullopt);
    return past_end();
  }

  // Whether a read that gathered `text` may deliver it: not when the file system
  // refused a read on the way, nor when the text is too long.
  Status check(const Gathered& text, std::string_view too_long_message) {
    if (failure_) return *std::exchange(failure_, std::nullopt);
    if (text.too_long) return Error{ErrorCode::kTooLong, std::string(too_long_message)};
    return {};
  }

  std::unique_ptr<InputFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t start_ = 0;         // the next unread byte in buffer_
  std::size_t filled_ = 0;        // how many bytes buffer_ holds
  bool ended_ = false;            // the end flag: no byte will be taken from the file
  bool at_mark_ = false;          // the data ended at a byte 26
  bool after_cr_data_ = false;    // the last byte taken from the file was a CR
  bool plain_ = true;             // every line read so far stood as its bytes and CR LF
  std::optional<Error> failure_;  // a refused read that no read has reported yet
  bool unix_line_ends_ = true;    // no CR but the added ones: LF reads as CR LF
  bool crs_in_lines_ = false;     // LF lines whose CRs are bytes of their lines
  bool pending_lf_ = false;       // the LF of a CR LF made from an LF
  int given_back_ = kNoByte;
  std::string own_line_;  // the line read_line_view gives when not in the block
};

Result<TextReader> TextReader::open(FileSystem& files, std::string_view path,
                                    std::size_t added_crs) {
  Result<std::unique_ptr<InputFile>> file = files.open_input(path);
  if (!file) return file.error();
  return from_file(std::move(*file), added_crs);
}

Result<TextReader> TextReader::from_file(std::unique_ptr<InputFile> file,
                                         std::size_t added_crs) {
  return from_file(std::move(file), added_crs, StrayCrs::kEndLines);
}

Result<TextReader> TextReader::from_file(std::unique_ptr<InputFile> file,
                                         StrayCrs stray_crs) {
  return from_file(std::move(file), 0, stray_crs);
}

Result<TextReader> TextReader::from_file(std::unique_ptr<InputFile> file,
                                         std::size_t added_crs, StrayCrs stray_crs) {
  if (!file) return not_open();
  auto source = std::make_unique<Source>(std::move(file));
  if (!source->has_buffer()) return out_of_memory();
  if (Status status = source->detect_line_ends(added_crs, stray_crs); !status)
    return status.error();
  return TextReader(std::move(source));
}

TextReader::TextReader(std::unique_ptr<Source> source) : source_(std::move(source)) {}
TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

Result<std::string> TextReader::read_line() {
  std::string line;
  if (Status status = read_line(line); !status) return status.error();
  return line;
}

Status TextReader::read_line(std::string& line) {
  if (!source_) return not_open();
  return source_->read_line(line);
}

Status TextReader::read_line_view(std::string_view& line) {
  if (!source_) {
    line = {};
    return not_open();
  }
  return source_->read_line_view(line);
}

Result<std::string> TextReader::read_text_item() {
  if (!source_) return not_open();
  return source_->read_text_item();
}

Result<double> TextReader::read_number_item() {
  if (!source_) return not_open();
  return source_->read_number_item();
}

bool TextReader::at_end() { return !source_ || source_->at_end(); }

Result<bool> TextReader::mark_followed_by(std::size_t count) {
  if (!source_) return false;
  return source_->mark_followed_by(count);
}

bool TextReader::plain() const { return source_ && source_->plain(); }

void TextReader::close() { source_.reset(); }

}  // namespace zorva
