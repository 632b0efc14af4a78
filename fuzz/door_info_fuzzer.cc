// read_door_info over a door information file the input holds. Beyond crashes it
// checks that a failure is named, that the file held 31 to 52 lines and those it
// did not hold are empty, that no line holds a NUL or exceeds the longest text,
// that the security level is a finite number, and that door lines free of
// line-end bytes read back the same when written out again as 52 lines with CR LF
// (unless the first begins with a byte-order mark, which a file's start loses).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "caller/door_info.h"
#include "fuzz_input.h"
#include "platform/memory_file_system.h"
#include "text/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva;
  using namespace zorva::fuzz;
  MemoryFileSystem files;
  files.add_file("DOOR.SYS", std::string(reinterpret_cast<const char*>(data), size));
  auto door = read_door_info(files, "DOOR.SYS");
  if (!door) {
    ZORVA_FUZZ_CHECK(!door.error().message.empty(), "a failure without a message");
    return 0;
  }
  ZORVA_FUZZ_CHECK(std::isfinite(door->security_level), "security level not finite");
  ZORVA_FUZZ_CHECK(
      door->lines_in_file >= kFewestDoorLines && door->lines_in_file <= kDoorLineCount,
      "read from too few or too many lines");
  for (int line = door->lines_in_file; line < kDoorLineCount; ++line)
    ZORVA_FUZZ_CHECK(door->lines[line].empty(), "a line the file did not hold is set");
  std::string again;
  bool plain = true;
  for (const std::string& line : door->lines) {
    ZORVA_FUZZ_CHECK(line.find('\0') == std::string::npos, "a line holds a NUL");
    ZORVA_FUZZ_CHECK(line.size() <= kMaxTextLength, "a line is too long");
    plain = plain && line.find_first_of("\r\n") == std::string::npos;
    again += line + "\r\n";
  }
  // A byte-order mark at the start of the file is skipped, so a line 1 that
  // begins with another would lose it when written out again.
  if (!plain || door->lines[0].starts_with("\xEF\xBB\xBF")) return 0;
  files.add_file("AGAIN.SYS", again);
  auto reread = read_door_info(files, "AGAIN.SYS");
  ZORVA_FUZZ_CHECK(reread.ok(),
                   "written out again it fails: " + reread.error().message);
  ZORVA_FUZZ_CHECK(
      reread->lines == door->lines && reread->security_level == door->security_level,
      "written out again it reads otherwise");
  return 0;
}
