// What a bulletin that zorva wrote holds, read back from its text, for a sysop:
// its title, its date and how many records it lists (doc/files.md shows the
// layout).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

struct BulletinSummary {
  std::string title;  // "Who Called Today?", "The Last 10 Callers"
  std::string date;   // the "mm-dd" after the title's " for "; empty when none
  std::size_t records = 0;

  bool operator==(const BulletinSummary&) const = default;

  // "Who Called Today?, for 07-14, 3 callers", "The Last 10 Callers, with no
  // callers".
  std::string text() const;
};

// The summary of `text`, a bulletin's whole text: the title is line 3 without its
// display codes, after the board's name and " presents - "; the records are the
// lines between the thin rule of line 7 or 8 and the foot's empty line. Nothing
// for a text without that layout.
std::optional<BulletinSummary> read_bulletin_summary(std::string_view text);

}  // namespace zorva
