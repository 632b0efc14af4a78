// The door information file: the 52 lines (DOOR.SYS layout) that the board writes
// about the caller who has just logged off. Everything zorva knows about the
// caller comes from it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

inline constexpr int kDoorLineCount = 52;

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
  // Lines 1 to 52 as read, without their line ends; lines[0] is line 1.
  std::array<std::string, kDoorLineCount> lines;
  // Line 15 as a number, in single precision.
  float security_level = 0;

  const std::string& line(DoorLine which) const {
    return lines[static_cast<int>(which) - 1];
  }

  bool operator==(const DoorInfo&) const = default;
};

// Reads the 52 lines of the door information file at `path`, as the configuration
// file writes it (a backslash separates directories), and converts line 15; nothing
// after line 52 is read. Fails when the file cannot be opened, holds fewer than 52
// lines, or its line 15 is a number that does not fit a single-precision value;
// the error names the file and says which, and what to do about it: a file that
// is not there names the directory it was looked for in (FileSystem::full_path),
// a short one asks for the board's 52-line DOOR.SYS.
Result<DoorInfo> read_door_info(FileSystem& files, std::string_view path);

}  // namespace zorva
