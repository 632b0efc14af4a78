// The test board, Blue Fern, as the example board in examples/board/ has it: its
// configuration, the door information file of one call, and what zorva shows and
// writes for its calls. For the in-process tests of whole runs, the fuzzer and the
// tests of the binary.
#pragma once

#include <cstddef>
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

// What zorva shows on standard output: the usage message, the banner, and the
// lines of a run's steps.
inline const std::string kUsage =
    "Configuration file not found.\n"
    "USAGE:  ZORVA.EXE [config file]\n";
inline const std::string kBanner =
    "ZORVA - Who Called Today? bulletin generator\n"
    "Version 2.0\n";
inline const std::string kCreating = "Creating necessary data file(s)\n";
inline const std::string kCopying = "Copying today's data to yesterday's data.\n";
inline const std::string kOutputting =
    "Outputting bulletin for Who Called Yesterday?\n";
// How the line of a listed call starts, whoever the caller.
inline const std::string kAdding = "Adding data for ";

// The line of a listed call, for `name` as the bulletin shows it.
inline std::string adding(const std::string& name) {
  return kAdding + name + " to LASTCALL.DAT.\n";
}

// The line of a second run for the same call.
inline std::string duplicate(const std::string& name) {
  return "Not outputting bulleting for " + name + ":  Duplicate.\n";
}

// What the first run on a board shows whose data directory holds none of zorva's
// files yet: no node file, no date file, no log to turn into yesterday's and none
// to write yesterday's bulletin from, for NIGHT OWL on node 2.
inline const std::string kFirstRun = kBanner + kCreating + kCreating + kCopying +
                                     kCreating + kOutputting + kCreating +
                                     adding("NIGHT OWL");

// The fields of a line of the caller log, those of the test board's caller unless
// a test sets them; his city, LAKESIDE, and his 127 calls never change.
struct LogLine {
  std::string name = "NIGHT OWL";  // from column 1
  std::string city = "LAKESIDE";   // from column 18
  std::string on = "14:02";        // from column 38: the time of the call
  std::string off = "";            // from column 45: the time of leaving
  std::string speed = "38400";     // to column 56
  std::string node = "2";          // to column 65
  std::string level = "Member";    // from column 68: the label of the level
};

// The line of the caller log that holds `fields` in their columns, with its CR LF.
inline std::string log_line(const LogLine& fields) {
  std::string line(67, ' ');
  auto put = [&line](std::size_t column, const std::string& text) {
    line.replace(column - 1, text.size(), text);
  };
  auto put_to = [&put](std::size_t last_column, const std::string& text) {
    put(last_column + 1 - text.size(), text);
  };
  put(1, fields.name);
  put(18, fields.city);
  put(38, fields.on);
  put(45, fields.off);
  put_to(56, fields.speed);
  put(59, "127");
  put_to(65, fields.node);
  return line + fields.level + "\r\n";
}

}  // namespace zorva::test_board
