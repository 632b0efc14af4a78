// How zorva finds the files that boards and sysops name: a path component that
// matches no directory entry exactly matches one that differs only in ASCII case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// Whether a and b are the same bytes once 'A'..'Z' are folded to 'a'..'z'. Bytes
// above 127 (code page 437 letters among them) are compared as they are.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Chooses among the names of a directory's entries, offered one at a time, the one
// that a wanted name stands for: the exact name when it is offered, otherwise the
// smallest in byte order of those equal to it ignoring ASCII case.
class NameMatch {
 public:
  explicit NameMatch(std::string_view wanted) : wanted_(wanted) {}

  void offer(std::string_view entry);

  // The chosen entry; empty when none matched.
  const std::optional<std::string>& best() const { return best_; }

 private:
  std::string wanted_;
  std::optional<std::string> best_;
  bool exact_ = false;
};

// A path as the configuration file writes it, in the form the file system takes:
// a backslash is a directory separator. Drive letters are not mapped.
std::string board_path(std::string_view path);

}  // namespace zorva
