#include "platform/names.h"

#include <algorithm>

namespace zorva {
namespace {

// Folds 'A'..'Z' only; every other byte, those above 127 included, stays as it is.
char fold_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return fold_ascii(x) == fold_ascii(y); });
}

void NameMatch::offer(std::string_view entry) {
  if (exact_) return;
  if (entry == wanted_) {
    best_ = std::string(entry);
    exact_ = true;
    return;
  }
  // string_view compares its bytes as unsigned char: byte order.
  if (equal_ignoring_ascii_case(entry, wanted_) && (!best_ || entry < *best_)) {
    best_ = std::string(entry);
  }
}

std::string board_path(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

}  // namespace zorva
