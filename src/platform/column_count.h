// The column that the next written byte lands in, counted the way every zorva
// output counts it: files and the console alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zorva {

class ColumnCount {
 public:
  // The column of the next byte, from 1 to 256.
  int column() const { return used_ + 1; }

  // Counts bytes as written: CR moves back to column 1, the other bytes below 32
  // (TAB and LF among them) leave the column as it is, and every byte from 32 up
  // moves it on by one. The count is held in 8 bits: after 256 counting bytes
  // without a CR the column is 1 again.
  void advance(std::string_view bytes) {
    // Only the bytes after the last CR count; most texts hold none.
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (std::memchr(begin, '\r', bytes.size()) != nullptr) {
      while (*--end != '\r') {
      }
      used_ = 0;
      begin = end + 1;
      end = bytes.data() + bytes.size();
    }
    // Counted modulo 256, as the column is held.
    std::uint8_t counted = 0;
    for (const char* p = begin; p != end; ++p) {
      counted += static_cast<unsigned char>(*p) >= 32;
    }
    used_ = static_cast<std::uint8_t>(used_ + counted);
  }

  // Back to column 1, as after a line end.
  void reset() { used_ = 0; }

 private:
  std::uint8_t used_ = 0;  // counting bytes since the last CR, modulo 256
};

}  // namespace zorva
