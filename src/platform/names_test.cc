/*
 * Pins down the file-name rules with tables of cases: which names count as equal, which directory
 * entry is chosen, and how a backslash path is rewritten. The code under test works on strings
 * alone, so a list of names stands in for a directory. Failed expectations do not end a loop, and
 * each prints its row's input.
 */
#include "platform/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorva {
namespace {

// '@' (0x40) and '`' (0x60) lie 0x20 apart, just as 'A' and 'a' do, so folding by that bit alone
// would fail here.
TEST(EqualIgnoringAsciiCaseTest, FoldsOnlyAsciiLetters) {
  static const struct {
    // A std::string built with a length keeps its NUL bytes, which a plain literal would cut off.
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"DOOR.SYS", "door.sys", true},
      {"Door.Sys", "dOOR.sYS", true},
      {"AZ", "az", true},
      {"door.sys", "door.sy", false},
      {"door.sys", "door.syt", false},
      // The neighbours of 'A'..'Z' and 'a'..'z' are not letters.
      {"@", "`", false},
      {"[", "{", false},
      {"^", "~", false},
      // Code page 437 letters and Latin-1 capitals are compared as they are.
      {"\x8E", "\x84", false},
      {"\x9A", "\x81", false},
      {"\xC1", "\xE1", false},
      {"\x8E", "\x8E", true},
      {std::string("a\0b", 3), std::string("A\0B", 3), true},
      {std::string("a\0", 2), std::string("a", 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    // Equality must hold both ways round, also when the lengths differ.
    EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(NameMatchTest, ExactWinsElseSmallestCaseVariant) {
  static const struct {
    std::string wanted;
    std::vector<std::string> entries;
    std::optional<std::string> best;
  } cases[] = {
      {"door.sys", {}, std::nullopt},
      {"door.sys", {".", "..", "door.sy", "door.sys.bak", "door_sys"}, std::nullopt},
      {"door.sys", {"README", "DOOR.SYS"}, "DOOR.SYS"},
      // The exact name wins wherever it comes, even after a smaller variant.
      {"Door.sys", {"DOOR.SYS", "Door.sys", "door.sys"}, "Door.sys"},
      {"Door.sys", {"Door.sys", "DOOR.SYS"}, "Door.sys"},
      // Otherwise the smallest in byte order, whatever the order offered.
      {"door.sys", {"Door.Sys", "DOOR.SYS", "DoOr.SyS"}, "DOOR.SYS"},
      {"door.sys", {"DoOr.SyS", "Door.Sys", "DOOR.SYS"}, "DOOR.SYS"},
      {"DOOR.SYS", {"door.sys", "dOOR.SYS"}, "dOOR.SYS"},
      // No folding above 127.
      {"\x8E.txt", {"\x84.txt", "\x8E.TXT"}, "\x8E.TXT"},
  };
  for (const auto& c : cases) {
    // Each row needs a fresh matcher, since an exact match makes it ignore later offers.
    NameMatch match(c.wanted);
    for (const std::string& entry : c.entries) match.offer(entry);
    EXPECT_EQ(match.best(), c.best) << c.wanted;
  }
}

TEST(BoardPathTest, BackslashIsASeparator) {
  static const struct {
    std::string path;
    // Each backslash becomes one slash, so doubled separators stay doubled.
    std::string expected;
  } cases[] = {
      {"", ""},
      {"DOOR.SYS", "DOOR.SYS"},
      {"BBS\\NODE1\\DOOR.SYS", "BBS/NODE1/DOOR.SYS"},
      {"C:\\BBS\\DOOR.SYS", "C:/BBS/DOOR.SYS"},
      {"\\BBS\\", "/BBS/"},
      {"bbs/node1\\door.sys", "bbs/node1/door.sys"},
      {"a\\\\b", "a//b"},
  };
  for (const auto& c : cases) EXPECT_EQ(board_path(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace zorva
