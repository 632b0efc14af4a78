/*
 * Checks read_door_info against a memory file system, both for what it returns and for the exact
 * wording of its errors. Contents come from sample files in the source tree or from door_text,
 * which builds numbered lines and replaces chosen ones; read_text stores them as DOOR.SYS and
 * parses them. Messages are compared whole, so a change of wording in the reader has to be made
 * here too.
 */
#include "caller/door_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "tests/test_system.h"

namespace zorva {
namespace {

// The name includes the line-end suffix, such as "-lf.sys", and is looked up below
// ZORVA_SOURCE_DIR, so the tests do not depend on the directory they run in.
std::string fixture(const std::string& name) {
  std::string text =
      read_file(std::filesystem::path(ZORVA_SOURCE_DIR) / "tests/data/door" / name);
  // EXPECT records the failure under the file's name but lets the test go on; an empty text then
  // also fails to parse, with 0 lines.
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// 52 lines "line 1" to "line 52", with `changes` made, each ended by CR LF.
std::string door_text(const std::vector<std::pair<int, std::string>>& changes = {},
                      int count = kDoorLineCount) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  lines[14] = "20";
  for (const auto& [number, text] : changes) lines[number - 1] = text;
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The file system ends with this call. The result outlives it because DoorInfo holds its lines as
// strings of its own.
Result<DoorInfo> read_text(const std::string& contents) {
  MemoryFileSystem files;
  files.add_file("DOOR.SYS", contents);
  return read_door_info(files, "DOOR.SYS");
}

TEST(DoorInfoTest, ReadsBoardsFilesWithEitherLineEnd) {
  const struct {
    const char* name;
    std::string com_port, speed, node, full_name, city, sysop, alias, call_time;
    float security_level;
  } cases[] = {
      {"local-keyboard", "COM0:", "0", "1", "Jim Cardew", "London             ON CAN",
       "Jim Cardew", "a", "14:45", 65535},
      {"remote-com1", "COM1:", "38400", "1", "Dexter Cellfish", "Hokksund",
       "Dexter of Cellfish", "dexter", "00:00", 255},
      {"local-12-hour-time", "COM0:", "0", "2", "CORPORAL CLEGG", "Media, PA",
       "Corporal Clegg", "Corporal Clegg", "4:59 pm", 255},
  };
  // Each sample exists twice, with CR LF and with LF line ends, and both must give the same
  // values.
  for (const auto& c : cases) {
    for (const char* ending : {"-crlf.sys", "-lf.sys"}) {
      const std::string name = std::string(c.name) + ending;
      auto door = read_text(fixture(name));
      // ASSERT, not EXPECT: the lines below dereference the result, which holds a DoorInfo only on
      // success.
      ASSERT_TRUE(door.ok()) << name << ": " << door.error().message;
      EXPECT_EQ(door->line(DoorLine::kComPort), c.com_port) << name;
      EXPECT_EQ(door->line(DoorLine::kSpeed), c.speed) << name;
      EXPECT_EQ(door->line(DoorLine::kNode), c.node) << name;
      EXPECT_EQ(door->line(DoorLine::kFullName), c.full_name) << name;
      EXPECT_EQ(door->line(DoorLine::kCity), c.city) << name;
      EXPECT_EQ(door->line(DoorLine::kSysopName), c.sysop) << name;
      EXPECT_EQ(door->line(DoorLine::kAlias), c.alias) << name;
      EXPECT_EQ(door->line(DoorLine::kCallTime), c.call_time) << name;
      // Exact comparison works because these levels are whole numbers below 2^24, which a float
      // holds without rounding.
      EXPECT_EQ(door->security_level, c.security_level) << name;
    }
    // Comparing the whole structs also covers the lines that no expectation above names, and would
    // show a CR left at the end of one of them. Both reads have already passed the ASSERT in the
    // loop.
    EXPECT_EQ(*read_text(fixture(std::string(c.name) + "-crlf.sys")),
              *read_text(fixture(std::string(c.name) + "-lf.sys")))
        << c.name;
  }
}

TEST(DoorInfoTest, LinesAreKeptExactlyAndNothingAfterLine52IsRead) {
  std::string text = door_text({{10, "  SMITH, JOHN  "}, {36, ""}, {52, "\"last\""}});
  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"52 lines", text},
      {"no line end after line 52", text.substr(0, text.size() - 2)},
      {"60 lines", text + "53\r\n54\r\n\x1a\r\nnot read\r\n"},
  };
  for (const auto& c : cases) {
    auto door = read_text(c.contents);
    ASSERT_TRUE(door.ok()) << c.what << ": " << door.error().message;
    EXPECT_EQ(door->line(DoorLine::kFullName), "  SMITH, JOHN  ") << c.what;
    EXPECT_EQ(door->line(DoorLine::kAlias), "") << c.what;
    // Lines without a DoorLine name are reached by index, one less than the line number.
    EXPECT_EQ(door->lines[51], "\"last\"") << c.what;
    EXPECT_EQ(door->lines[2], "line 3") << c.what;
  }
}

TEST(DoorInfoTest, SecurityLevelFollowsTheNumberRule) {
  // Text that does not start as a number gives 0, not an error, so an empty level still reads.
  // Blanks between digits are skipped, and &H starts a hexadecimal number: &H20 is 2 * 16 = 32.
  // Floats near 10 lie about 0.000001 apart, so 10.00000001 becomes 10.
  const struct {
    std::string line;
    float level;
  } cases[] = {
      {"100", 100},   {" 100 ", 100}, {"", 0},
      {"Sysop", 0},   {"100%", 100},  {"10.00000001", 10},
      {"1 0 0", 100}, {"&H20", 32},   {"65535", 65535},
  };
  for (const auto& c : cases) {
    auto door = read_text(door_text({{15, c.line}}));
    ASSERT_TRUE(door.ok()) << testing::PrintToString(c.line) << ": "
                           << door.error().message;
    EXPECT_EQ(door->security_level, c.level) << testing::PrintToString(c.line);
  }
}

TEST(DoorInfoTest, FailureSaysWhatIsWrongWithTheFile) {
  std::string text = door_text();
  std::string short_by_one = door_text({}, 51);
  // Expected only when at least one line was read, so the empty file's message goes without it.
  const std::string ask = "; set the board to write the 52-line DOOR.SYS";
  // The shorter DOOR.SYS that some boards write, with Unix line ends.
  std::string thirty_one_lines = door_text({}, 31);
  std::erase(thirty_one_lines, '\r');
  std::string with_cr_in_unix_file = text;
  std::erase(with_cr_in_unix_file, '\r');
  with_cr_in_unix_file.insert(0, "\r");

  // The level 1E39 is a valid number but above the largest float, about 3.4E38. The % that passes
  // after 100 is refused after 5.5, which is not whole. The line of 1 << 20 characters fails while
  // it is being read, so its message carries the line number 7.
  const struct {
    const char* what;
    std::string contents;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"31 lines", thirty_one_lines, ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 31 lines of the 52 needed" + ask},
      {"51 lines", short_by_one, ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 51 lines of the 52 needed" + ask},
      {"byte 26 before line 52", short_by_one + "\x1aline 52\r\n", ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 51 lines of the 52 needed" + ask},
      // No board's setting makes an empty file.
      {"empty file", "", ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 0 lines of the 52 needed"},
      // A file that holds a CR is read by CR line ends alone: its LF lines are one.
      {"LF lines in a file with a CR", with_cr_in_unix_file, ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 2 lines of the 52 needed" + ask},
      {"level beyond single precision", door_text({{15, "1E39"}}), ErrorCode::kOverflow,
       "door information file: DOOR.SYS: line 15 is not a number that fits: overflow"},
      {"type character that does not fit", door_text({{15, "5.5%"}}),
       ErrorCode::kTypeMismatch,
       "door information file: DOOR.SYS: line 15 is not a number that fits: type "
       "mismatch"},
      {"line too long", door_text({{7, std::string(1 << 20, 'x')}}),
       ErrorCode::kTooLong, "door information file: DOOR.SYS: line 7: line too long"},
  };
  for (const auto& c : cases) {
    auto door = read_text(c.contents);
    ASSERT_FALSE(door.ok()) << c.what;
    EXPECT_EQ(door.error().code, c.code) << c.what;
    // Each within() puts its text in front, so the file's name, added last, comes first and the
    // cause, such as "overflow", comes last.
    EXPECT_EQ(door.error().message, c.message) << c.what;
  }
}

// The message quotes the path as configured but shows the directory as it was looked up: NODE1
// with a backslash becomes node1, and "../drop/./node2" climbs from /home/bbs/zorva to /home/bbs
// and drops the ".".
TEST(DoorInfoTest, AMissingFileNamesTheDirectoryItWasLookedForIn) {
  // The memory file system's root, the data directory, is /home/bbs/zorva.
  const struct {
    const char* path;  // as the configuration names it
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"DOOR.SYS", ErrorCode::kNotFound,
       "cannot open door information file: DOOR.SYS: No such file or directory "
       "(looked for in /home/bbs/zorva)"},
      {"NODE1\\DOOR.SYS", ErrorCode::kNotFound,
       "cannot open door information file: NODE1\\DOOR.SYS: No such file or "
       "directory (looked for in /home/bbs/zorva/node1)"},
      {"../drop/./node2/DOOR.SYS", ErrorCode::kNotFound,
       "cannot open door information file: ../drop/./node2/DOOR.SYS: No such file "
       "or directory (looked for in /home/bbs/drop/node2)"},
      {"/bbs/node3/DOOR.SYS", ErrorCode::kPathNotFound,
       "cannot open door information file: /bbs/node3/DOOR.SYS: No such file or "
       "directory (looked for in /bbs/node3, which does not exist)"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.add_file("node1/door.bak", "");  // the directory node1 is there
    // Both kinds of failure carry the same system text; the code kPathNotFound alone selects the
    // ending ", which does not exist".
    files.fail_open("/bbs/node3/DOOR.SYS",
                    {ErrorCode::kPathNotFound, "No such file or directory"});
    auto door = read_door_info(files, c.path);
    ASSERT_FALSE(door.ok()) << c.path;
    EXPECT_EQ(door.error().code, c.code) << c.path;
    EXPECT_EQ(door.error().message, c.message) << c.path;
  }
}

}  // namespace
}  // namespace zorva
