// Bytes on their way to a renderer's output, for Rendering's quick reading of
// plain lines (DisplayReader::feed_simple): they are gathered here, without a
// call for each small piece, and passed on to the output in one append before
// anything else is written there and at the end of each piece of the bulletin.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zorva {

// A short piece of output in a block of its own, copied as one block of
// kShortPieceSize bytes of which the first `size` count.
inline constexpr std::size_t kShortPieceSize = 32;

struct ShortPiece {
  char bytes[kShortPieceSize] = {};
  std::size_t size = 0;  // 0: not made yet

  // `text`, at most kShortPieceSize bytes.
  static constexpr ShortPiece of(std::string_view text) {
    ShortPiece piece;
    for (std::size_t i = 0; i < text.size() && i < kShortPieceSize; ++i)
      piece.bytes[i] = text[i];
    piece.size = text.size() < kShortPieceSize ? text.size() : kShortPieceSize;
    return piece;
  }
  std::string_view view() const { return {bytes, size}; }
};

class PendingOutput {
 public:
  explicit PendingOutput(std::string& out) : out_(out) {}
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  void put(std::string_view bytes) {
    if (bytes.size() > kLongest) {
      flush();
      out_ += bytes;
      return;
    }
    if (size_ + bytes.size() > kSize) flush();
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void put(const ShortPiece& piece) {
    if (size_ + kShortPieceSize > kSize) flush();
    std::memcpy(data_ + size_, piece.bytes, kShortPieceSize);
    size_ += piece.size;
  }

  // Passes what is gathered on to the output.
  void flush() {
    if (size_ == 0) return;
    out_.append(data_, size_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 8192;
  static constexpr std::size_t kLongest = 1024;  // longer bytes go straight on

  std::string& out_;
  std::size_t size_ = 0;
  char data_[kSize];
};

}  // namespace zorva
