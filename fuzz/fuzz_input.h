// What the fuzz targets share: a reader of structured values from the fuzzer's
// bytes, and the check that stops a run on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zorva::fuzz {

// Stops the run with `what` on standard error when `condition` does not hold; the
// fuzzer keeps the input, the replay test fails on it.
#define ZORVA_FUZZ_CHECK(condition, what)                                          \
  do {                                                                             \
    if (!(condition)) ::zorva::fuzz::broken(#condition, what, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] inline void broken(const char* condition, const std::string& what,
                                const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n  %s\n", file, line, condition,
               what.c_str());
  std::abort();
}

// Takes values from the front of the fuzzer's bytes; once they have run out,
// every value is zero or empty.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }

  // A number from 0 to `count` - 1.
  int below(int count) { return count <= 1 ? 0 : byte() % count; }

  bool flag() { return (byte() & 1) != 0; }

  // A text of a length byte's worth of bytes (at most 255).
  std::string text() { return take(byte()); }

  // A text of up to `longest` bytes, taken from `alphabet`.
  std::string text_of(std::string_view alphabet, std::size_t longest) {
    std::string chosen;
    for (std::size_t length = below(static_cast<int>(longest) + 1); length > 0;
         --length) {
      chosen += alphabet[below(static_cast<int>(alphabet.size()))];
    }
    return chosen;
  }

  // A text of up to 65535 bytes, its length given by two bytes.
  std::string long_text() {
    std::size_t length = byte();
    length = length << 8 | byte();
    return take(length);
  }

  // All that is left.
  std::string rest() { return take(rest_.size()); }

 private:
  std::string take(std::size_t length) {
    std::string taken(rest_.substr(0, length));
    rest_.remove_prefix(taken.size());
    return taken;
  }

  std::string_view rest_;
};

}  // namespace zorva::fuzz
