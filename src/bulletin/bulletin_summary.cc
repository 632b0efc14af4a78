/*
 * Recovers a bulletin's title, date and record count from its text, and words them as one phrase.
 * The third line, stripped of colour codes, is cut at two separators; the lines after it are
 * scanned for the rule and then for the empty line that ends the records. Too few lines, no title
 * separator, no rule or no closing empty line gives nothing, not a partial summary.
 */
#include "bulletin/bulletin_summary.h"

#include <algorithm>
#include <vector>

namespace zorva {
namespace {

constexpr std::string_view kPresents = " presents - ";
constexpr std::string_view kFor = " for ";
// How the thin rule over the records begins: its colour, then byte 196.
constexpr std::string_view kThinRule = "@X0F\xC4";

// The lines of `text`, each without its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> all;
  for (std::size_t start = 0; start < text.size();) {
    // A last line without a line end stops at the text's size; a final '\n' adds no empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    all.push_back(line);
    start = end + 1;
  }
  return all;
}

// `line` without its colour codes ("@X0F").
std::string without_colours(std::string_view line) {
  std::string plain;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line.substr(at, 2) == "@X" && at + 4 <= line.size()) {
      // With the loop's own step this skips four bytes: "@X0FHi" gives "Hi".
      at += 3;
      continue;
    }
    plain += line[at];
  }
  return plain;
}

}  // namespace

std::string BulletinSummary::text() const {
  std::string said = title;
  if (!date.empty()) said += ", for " + date;
  if (records == 0) return said + ", with no callers";
  return said + ", " + std::to_string(records) +
         (records == 1 ? " caller" : " callers");
}

std::optional<BulletinSummary> read_bulletin_summary(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() < 3) return std::nullopt;
  const std::string title = without_colours(lines[2]);
  const std::size_t presents = title.find(kPresents);
  if (presents == std::string::npos) return std::nullopt;
  BulletinSummary summary;
  summary.title = title.substr(presents + kPresents.size());
  if (const std::size_t date = summary.title.rfind(kFor); date != std::string::npos) {
    summary.date = summary.title.substr(date + kFor.size());
    summary.title.erase(date);
  }
  bool in_records = false;
  for (std::size_t line = 3; line < lines.size(); ++line) {
    if (in_records) {
      // Without this empty line the records may be cut short, so the count is not given.
      if (lines[line].empty()) return summary;
      ++summary.records;
    } else if (lines[line].starts_with(kThinRule)) {
      in_records = true;
    }
  }
  return std::nullopt;
}

}  // namespace zorva
