#include "caller/door_info.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/names.h"
#include "text/byte_order_mark.h"
#include "text/text_reader.h"
#include "text/text_to_number.h"

namespace zorva {

Result<DoorInfo> read_door_info(FileSystem& files, std::string_view path) {
  auto reader = open_skipping_byte_order_mark(files, board_path(path));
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
      if (line.error().code == ErrorCode::kPastEnd) {
        // Most often the shorter DOOR.SYS that a board offers beside the full one.
        const int lines = number - 1;
        return Error{
            ErrorCode::kPastEnd,
            "holds only " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                " of the " + std::to_string(kDoorLineCount) + " needed" +
                (lines > 0 ? "; set the board to write the 52-line DOOR.SYS" : "")}
            .within(context);
      }
      return line.error().within("line " + std::to_string(number)).within(context);
    }
    door.lines[number - 1] = std::move(*line);
  }

  auto level = text_to_number(door.line(DoorLine::kSecurity));
  Result<float> single = level ? to_single(*level) : Result<float>(level.error());
  if (!single) {
    return single.error().within("line 15 is not a number that fits").within(context);
  }
  door.security_level = *single;
  return door;
}

}  // namespace zorva
