#include "text/byte_order_mark.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace zorva {
namespace {

// A file read from its first byte after the byte-order mark, when it starts with
// one; otherwise from its first byte. A rewind goes back to the same place.
class WithoutByteOrderMark : public InputFile {
 public:
  explicit WithoutByteOrderMark(std::unique_ptr<InputFile> file)
      : file_(std::move(file)) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    if (!started_ && buffer.size() >= kByteOrderMark.size()) return read_first(buffer);
    if (!started_) {
      if (Status status = read_start(); !status) return status.error();
    }
    if (start_.empty()) return file_->read(buffer);
    std::size_t count = std::min(buffer.size(), start_.size());
    std::memcpy(buffer.data(), start_.data(), count);
    start_.erase(0, count);
    return count;
  }

  Status rewind() override {
    started_ = false;
    start_.clear();
    return file_->rewind();
  }

 private:
  // The first read, straight into `buffer`: at least as many bytes as the mark has
  // (unless the file is shorter), the mark left out.
  Result<std::size_t> read_first(std::span<char> buffer) {
    started_ = true;
    std::size_t got = 0;
    while (got < kByteOrderMark.size()) {
      Result<std::size_t> count = file_->read(buffer.subspan(got));
      if (!count) return count.error();
      if (*count == 0) break;
      got += *count;
    }
    if (!std::string_view(buffer.data(), got).starts_with(kByteOrderMark)) return got;
    got -= kByteOrderMark.size();
    std::memmove(buffer.data(), buffer.data() + kByteOrderMark.size(), got);
    // Only the end of the file reads no bytes.
    if (got == 0) return file_->read(buffer);
    return got;
  }

  // Reads the file's first bytes, as many as the mark has, and keeps them unless
  // they are the mark.
  Status read_start() {
    char head[kByteOrderMark.size()];
    std::size_t got = 0;
    while (got < sizeof head) {
      Result<std::size_t> count = file_->read({head + got, sizeof head - got});
      if (!count) return count.error();
      if (*count == 0) break;
      got += *count;
    }
    start_.assign(head, got);
    if (start_ == kByteOrderMark) start_.clear();
    started_ = true;
    return {};
  }

  std::unique_ptr<InputFile> file_;
  bool started_ = false;  // the file's first bytes have been looked at
  std::string start_;     // the first bytes, read and not yet handed on
};

}  // namespace

Result<TextReader> open_skipping_byte_order_mark(FileSystem& files,
                                                 std::string_view path) {
  Result<std::unique_ptr<InputFile>> file = files.open_input(path);
  if (!file) return file.error();
  return read_skipping_byte_order_mark(std::move(*file));
}

Result<TextReader> read_skipping_byte_order_mark(std::unique_ptr<InputFile> file) {
  return TextReader::from_file(std::make_unique<WithoutByteOrderMark>(std::move(file)));
}

}  // namespace zorva
