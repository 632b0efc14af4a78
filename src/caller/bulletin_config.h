// The configuration file: 24 delimited items that tell zorva where the board's
// files are, what the board is called, whom to leave out of the lists and what
// to call six security levels, three optional ones for the history beyond
// yesterday and a fourth for the copies of the bulletins that zorva keeps.
// doc/files.md describes it for sysops.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// How many callers the "Last Callers" bulletin lists when item 26 does not say,
// and the most days of logs that item 27 may keep.
inline constexpr int kDefaultLastCallers = 10;
inline constexpr int kMaxLastCallers = 99;
inline constexpr int kMaxHistoryDays = 3660;

// The text shown for one security level.
struct LevelName {
  std::string label;  // shown in the caller's line for this level
  float level = 0;    // the security level, compared exactly with the caller's

  bool operator==(const LevelName&) const = default;
};

// What follows item 24 when it is taken for notes, not for items 25 to 28.
struct ConfigNotes {
  std::string first;   // its first item, as read; empty when that is too long
  std::string reason;  // why it is no items: "item 26, \"ten\", is not a whole number"

  bool operator==(const ConfigNotes&) const = default;
};

// Item 28: which copies of each bulletin zorva keeps beside it.
struct BulletinCopies {
  bool ansi = false;  // "ANS": the ANSI form, with a SAUCE record
  bool html = false;  // "HTM": a web page of its own

  bool operator==(const BulletinCopies&) const = default;
};

// The copies that the text of item 28 asks for: the words ANS and HTM, in any
// case, one or both, separated by blanks or tabs (a word given twice counts
// once); none for text that is empty or blank. Nothing when the text holds
// anything else: then it is no item 28.
std::optional<BulletinCopies> read_copies_item(std::string_view text);

// The configuration as read, item by item. Texts are kept as read; a flag is on
// only when it is exactly "Y" (see is_on).
struct BulletinConfig {
  std::string door_file_path;           // item 1: the board's door information file
  std::string today_bulletin_path;      // item 2: "Who Called Today?"
  std::string yesterday_bulletin_path;  // item 3: "Who Called Yesterday?"
  std::string pause_at_end;     // item 4, flag: end today's bulletin with @PAUSE@
  std::string board_name;       // item 5: shown in both bulletins' title lines
  std::string show_alias;       // item 6, flag: list the alias, not the full name
  std::string exclude_sysop;    // item 7, flag: leave out the sysop
  std::string exclude_local;    // item 8, flag: leave out local logins
  std::string excluded_name_1;  // item 9: a full name that is never listed
  std::string excluded_name_2;  // item 10: a second one
  std::string excluded_name_3;  // item 11: a third one
  // Item 12 is read and not kept: it only holds the place of the items after it.
  std::array<LevelName, 6> level_names;  // items 13 to 24, label and level in turn
  // Optional items; a file that ends after item 24 keeps their defaults.
  std::string last_callers_path{};  // item 25: "Last Callers"; empty: none kept
  int last_callers_count = kDefaultLastCallers;  // item 26: 1 to 99 callers listed
  int history_days = 0;     // item 27: days of logs kept in "history"; 0: none
  BulletinCopies copies{};  // item 28: the copies kept beside each bulletin
  // What follows item 24, when it is notes; nothing when the file ends there or it
  // is read as items.
  std::optional<ConfigNotes> notes{};
  // What a sysop is told of items 25 to 27 (zorva --check), one sentence each: a
  // value out of range and the rule it took, an item 25 that looks meant in text
  // taken for notes, with the fix.
  std::vector<std::string> findings{};
  // Not an item: the configuration file itself, as the command line names it.
  std::string config_path{};

  bool operator==(const BulletinConfig&) const = default;
};

// Whether a flag item is on: exactly the one capital letter Y.
inline bool is_on(std::string_view flag) { return flag == "Y"; }

// Reads the first 24 items of the configuration file at `path` (kept as
// config_path), then what follows them. Fails when the file cannot be opened, was
// saved as UTF-16 text (saved_as_utf16), has lines that end in CR LF and lines that
// end in LF alone (anywhere in it), ends before item 24, or holds a number item that
// does not fit a single-precision level; the error names the file, and the item or
// the line. What follows item 24 is read as items only when it shows that it was
// written as items: item 26 or item 27 is a whole number (ASCII digits, as many as
// written, blanks and tabs around them left out), or item 28 names copies
// (read_copies_item); and neither item 26 nor item 27 holds anything but a whole
// number or nothing. Then items 25 to 27 count, a value out of range taking its
// default (item 26) or its limit (item 27), and item 28 counts when it names copies;
// what follows is not read. Otherwise all of it is notes, as files written for
// earlier versions keep there, and changes nothing but `notes` and `findings`.
Result<BulletinConfig> read_bulletin_config(FileSystem& files, std::string_view path);

}  // namespace zorva
