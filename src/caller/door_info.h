// The door information file: the 52 lines (DOOR.SYS layout) that the board writes
// about the caller who has just logged off, or the first 31 or more of them, which
// some boards write alone. Everything zorva knows about the caller comes from it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "caller/bulletin_config.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

inline constexpr int kDoorLineCount = 52;
// The fewest lines read: the shorter DOOR.SYS that boards write (one has no other,
// another offers it beside the whole one) stops after line 31.
inline constexpr int kFewestDoorLines = 31;

// The lines that zorva uses, by their number in the file.
enum class DoorLine {
  kComPort = 1,      // "COM0:" for a caller at the board's own keyboard
  kSpeed = 2,        // "0" for a local call
  kNode = 4,         // the node number
  kFullName = 10,    // the caller's full name
  kCity = 11,        // where the caller is calling from
  kSecurity = 15,    // the caller's security level
  kTotalCalls = 16,  // the caller's number of calls
  kSysopName = 35,   // the sysop's name
  kAlias = 36,       // the caller's alias
  kCallTime = 44,    // the time of this call
};

struct DoorInfo {
  // Lines 1 to 52 as read, without their line ends; lines[0] is line 1. Those
  // after the file's last line are empty.
  std::array<std::string, kDoorLineCount> lines;
  // How many of the 52 lines the file held.
  int lines_in_file = kDoorLineCount;
  // Line 15 as a number, in single precision.
  float security_level = 0;

  const std::string& line(DoorLine which) const {
    return lines[static_cast<int>(which) - 1];
  }

  bool operator==(const DoorInfo&) const = default;
};

// Reads the 52 lines of the door information file at `path`, as the configuration
// file writes it (a backslash separates directories), and converts line 15; nothing
// after line 52 is read. A file of 31 to 51 lines reads as one of 52 whose missing
// lines are empty. A file of LF lines keeps a stray CR in its line (StrayCrs).
// Fails when the file cannot be opened, holds fewer than 31 lines, or its line 15
// is a number that does not fit a single-precision value; the error names the
// file and says which, and what to do about it: a file that is not there names
// the directory it was looked for in (FileSystem::full_path), a short one says
// that 31 lines are the least and 52 the whole.
Result<DoorInfo> read_door_info(FileSystem& files, std::string_view path);

// What the lines that `door`'s file did not hold mean for a run with `config`, as
// a sentence for the sysop: which lines are missing (or, in a file of 52, empty
// from line 32 on, as a board pads its shorter DOOR.SYS), that they read as empty,
// and what follows for the lines zorva uses among them: no sysop's name (item 7
// leaves no one out: only items 9 to 11 can leave the sysop out), no alias (item
// 6 on lists empty names), no time of call (blank in the log; a repeat is told by
// the name and the number of calls). Nothing when the file held lines 32 to 52
// and not all of them are empty.
std::optional<std::string> missing_door_lines(const DoorInfo& door,
                                              const BulletinConfig& config);

}  // namespace zorva
