// A board for in-process tests of whole runs: its configuration file and the door
// information file of one call.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zorva::test_board {

// `items` as lines of a file, each ended by CR LF.
inline std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\r\n";
  return text;
}

// The configuration of Blue Fern: bulletins TODAY.TXT and YESTERDY.TXT with
// "@PAUSE@", full names shown, the sysop, local logins and TEST CALLER and NEW
// USER left out, level 20 called Member.
inline std::string config_text(const std::string& door_path) {
  return lines(
      {door_path, "TODAY.TXT", "YESTERDY.TXT", "Y",        "Blue Fern",   "N",
       "Y",       "Y",         "TEST CALLER",  "NEW USER", "TEST CALLER", "",
       "Visitor", "10",        "Member",       "20",       "Regular",     "30",
       "Trusted", "50",        "Co-Sysop",     "100",      "Sysop",       "110"});
}

// Blue Fern's configuration with the items after the 24th that keep a "Last
// Callers" bulletin, CALLERS.TXT, of `count` callers (item 26 as written).
inline std::string config_with_last_callers(const std::string& door_path,
                                            const std::string& count = "10") {
  return config_text(door_path) + lines({"CALLERS.TXT", count});
}

// A door information file of 52 lines: NIGHT OWL of LAKESIDE on node 2, at 38400
// bps, level 20, 127 calls, calling at 14:02, except for the lines given by number.
inline std::string door_of(const std::map<int, std::string>& changed = {}) {
  std::map<int, std::string> door = {{1, "COM1:"},      {2, "38400"},      {4, "2"},
                                     {10, "NIGHT OWL"}, {11, "LAKESIDE"},  {15, "20"},
                                     {16, "127"},       {35, "THE SYSOP"}, {36, "Owl"},
                                     {44, "14:02"}};
  for (const auto& [number, text] : changed) door[number] = text;
  std::vector<std::string> all(52);
  for (const auto& [number, text] : door) all[number - 1] = text;
  return lines(all);
}

}  // namespace zorva::test_board
