#include "caller/door_info.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/names.h"
#include "text/byte_order_mark.h"
#include "text/text_reader.h"
#include "text/text_to_number.h"

namespace zorva {

namespace {

// "line N" or "lines N to 52".
std::string lines_from(int first) {
  // The closing 52 is spelled out in the text, so it has to change together with kDoorLineCount.
  return first == kDoorLineCount ? "line 52"
                                 : "lines " + std::to_string(first) + " to 52";
}

}  // namespace

Result<DoorInfo> read_door_info(FileSystem& files, std::string_view path) {
  // Boards write bytes of their own into a line (one writes the password as binary
  // bytes on line 14): a CR among them is no line end of a file of LF lines.
  auto reader =
      open_skipping_byte_order_mark(files, board_path(path), StrayCrs::kInLfLines);
  if (!reader) {
    // The board may write it elsewhere, or zorva may run in another directory
    // than the sysop thinks.
    return with_directory_looked_in(files, reader.error(), board_path(path))
        .within("cannot open door information file: " + std::string(path));
  }
  const std::string context = "door information file: " + std::string(path);

  DoorInfo door;
  for (int number = 1; number <= kDoorLineCount; ++number) {
    auto line = reader->read_line();
    if (!line) {
      // Only the end of the file can count as a short file; another read error is returned with
      // its own code and the number of the line it struck.
      if (line.error().code != ErrorCode::kPastEnd)
        return line.error().within("line " + std::to_string(number)).within(context);
      // The read that failed was for line `number`, so the file held one fewer: failing at 32
      // means 31 lines, which is just enough to go on.
      door.lines_in_file = number - 1;
      if (door.lines_in_file >= kFewestDoorLines) break;
      const int lines = door.lines_in_file;
      return Error{ErrorCode::kPastEnd,
                   "holds only " + std::to_string(lines) +
                       (lines == 1 ? " line" : " lines") + ": " +
                       std::to_string(kFewestDoorLines) + " are the least, " +
                       std::to_string(kDoorLineCount) + " the whole DOOR.SYS"}
          .within(context);
    }
    door.lines[number - 1] = std::move(*line);
  }

  auto level = text_to_number(door.line(DoorLine::kSecurity));
  // Two steps can fail here, reading the number and narrowing it to single precision; the first
  // error is carried over so that one check below serves both.
  Result<float> single = level ? to_single(*level) : Result<float>(level.error());
  if (!single) {
    return single.error().within("line 15 is not a number that fits").within(context);
  }
  door.security_level = *single;
  return door;
}

std::optional<std::string> missing_door_lines(const DoorInfo& door,
                                              const BulletinConfig& config) {
  std::string said;
  // For a full file this is 53, which the else branch replaces with 32.
  int first = door.lines_in_file + 1;  // the first line the file did not hold
  if (door.lines_in_file < kDoorLineCount) {
    const bool one = first == kDoorLineCount;
    said = lines_from(first) + (one ? " is" : " are") + " missing (the file holds " +
           std::to_string(door.lines_in_file) + " lines) and " +
           (one ? "reads" : "read") + " as empty";
  } else {
    first = kFewestDoorLines + 1;
    for (int line = first; line <= kDoorLineCount; ++line) {
      // One line with text in it from 32 on shows that the file was not just padded, so there is
      // nothing to tell.
      if (!door.lines[line - 1].empty()) return std::nullopt;
    }
    said = lines_from(first) +
           " are empty, as in a board's 31-line DOOR.SYS padded "
           "to 52";
  }
  auto among_them = [first](DoorLine line) { return static_cast<int>(line) >= first; };
  std::string follows;
  auto add = [&follows](std::string_view text) {
    follows += (follows.empty() ? ": " : "; ") + std::string(text);
  };
  if (among_them(DoorLine::kSysopName)) {
    add("no sysop's name (line 35), so item 7 leaves no one out, and only items 9 to "
        "11 can leave the sysop out");
  }
  if (among_them(DoorLine::kAlias)) {
    add(is_on(config.show_alias)
            ? "no alias (line 36), so with item 6 on every caller is listed by an "
              "empty name: set item 6 to N"
            : "no alias (line 36)");
  }
  if (among_them(DoorLine::kCallTime)) {
    add("no time of call (line 44), so the log's On column stays blank, and a "
        "second run for a call is told by the name and the number of calls alone");
  }
  // Reached, for example, with 44 lines held: `first` is 45, past the last line in use.
  if (follows.empty()) return said + "; zorva uses none of them";
  return said + follows + "; where the board offers the 52-line DOOR.SYS, it has them";
}

}  // namespace zorva
