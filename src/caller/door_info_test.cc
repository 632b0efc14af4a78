#include "caller/door_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "tests/test_system.h"

namespace zorva {
namespace {

using namespace std::string_literals;

// Loads a stored door file by name from the source tree. An empty text is reported under the
// fixture's name, but the test goes on, so a failure in the reading that follows can be traced to
// it.
std::string fixture(const std::string& name) {
  std::string text =
      read_file(std::filesystem::path(ZORVA_SOURCE_DIR) / "tests/data/door" / name);
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// Line `number` of door_text() unchanged: "line N", but line 15, "20".
std::string door_text_line(int number) {
  // Each line carries its own number, so a line that has moved up or down shows at once; 20 gives
  // the security level a value that differs from its default of 0.
  return number == 15 ? "20" : "line " + std::to_string(number);
}

// 52 lines "line 1" to "line 52" (`count` of them), with `changes` made, each
// ended by `line_end`.
std::string door_text(const std::vector<std::pair<int, std::string>>& changes = {},
                      int count = kDoorLineCount, std::string_view line_end = "\r\n") {
  // The lines are collected first and joined last, so that a change can replace a whole line by
  // its number.
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(door_text_line(n));
  // A changed number must lie from 1 to `count`, as nothing checks the index.
  for (const auto& [number, text] : changes) lines[number - 1] = text;
  std::string text;
  // The last line gets a line end too; tests that want none cut it off, two characters for CR LF.
  for (const auto& line : lines) text += line + std::string(line_end);
  return text;
}

// Reads `contents` as if the board had written them. The file system is gone when this returns,
// which is fine because DoorInfo holds its lines as strings of its own.
Result<DoorInfo> read_text(const std::string& contents) {
  MemoryFileSystem files;
  files.add_file("DOOR.SYS", contents);
  return read_door_info(files, "DOOR.SYS");
}

// Each board's file is stored twice, with CR LF and with LF, and both must give the same values.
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
  for (const auto& c : cases) {
    // The ending completes the fixture's name, so three boards make six files.
    for (const char* ending : {"-crlf.sys", "-lf.sys"}) {
      const std::string name = std::string(c.name) + ending;
      auto door = read_text(fixture(name));
      // Stops the test at a failed read, so the checks below and the comparison after the loop
      // only use results that hold a door.
      ASSERT_TRUE(door.ok()) << name << ": " << door.error().message;
      EXPECT_EQ(door->line(DoorLine::kComPort), c.com_port) << name;
      EXPECT_EQ(door->line(DoorLine::kSpeed), c.speed) << name;
      EXPECT_EQ(door->line(DoorLine::kNode), c.node) << name;
      EXPECT_EQ(door->line(DoorLine::kFullName), c.full_name) << name;
      EXPECT_EQ(door->line(DoorLine::kCity), c.city) << name;
      EXPECT_EQ(door->line(DoorLine::kSysopName), c.sysop) << name;
      EXPECT_EQ(door->line(DoorLine::kAlias), c.alias) << name;
      EXPECT_EQ(door->line(DoorLine::kCallTime), c.call_time) << name;
      EXPECT_EQ(door->security_level, c.security_level) << name;
    }
    // Compares the two readings whole, by all 52 lines, the line count and the level, and so also
    // covers lines that the checks above do not look at.
    EXPECT_EQ(*read_text(fixture(std::string(c.name) + "-crlf.sys")),
              *read_text(fixture(std::string(c.name) + "-lf.sys")))
        << c.name;
  }
}

// MaximusNG writes 31 LF lines, the password on line 14 as binary bytes and
// unterminated, so that the low byte of the number of calls ends
// it: on a 10th call an LF, which makes 32 lines, every line after 14 one further
// down.
TEST(DoorInfoTest, ReadsMaximusNgFilesAsTheirLinesSay) {
  // `line_15` is the text as read and `security_level` its number; the 32-line case has an empty
  // text there, which converts to 0.
  const struct {
    const char* name;
    int lines_in_file;
    std::string com_port, node, full_name, city, line_15, total_calls;
    float security_level;
  } cases[] = {
      {"maximus-31-lines-lf.sys", 31, "COM12:", "1", "Terry", "Shelbyville KY", "20",
       "2", 20},
      {"maximus-sysop-31-lines-lf.sys", 31, "COM12:", "2", "Sam Sysop", "", "20", "2",
       20},
      // Line 15 is the empty rest of line 14; the level is on 16, the calls on 17.
      {"maximus-10th-call-32-lines-lf.sys", 32, "COM12:", "1", "Terry Hall",
       "Shelbyville KY", "", "20", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto door = read_text(fixture(c.name));
    ASSERT_TRUE(door.ok()) << door.error().message;
    EXPECT_EQ(door->lines_in_file, c.lines_in_file);
    EXPECT_EQ(door->line(DoorLine::kComPort), c.com_port);
    // The speed is the same in all three fixtures, so it has no column in the table.
    EXPECT_EQ(door->line(DoorLine::kSpeed), "57600");
    EXPECT_EQ(door->line(DoorLine::kNode), c.node);
    EXPECT_EQ(door->line(DoorLine::kFullName), c.full_name);
    EXPECT_EQ(door->line(DoorLine::kCity), c.city);
    EXPECT_EQ(door->line(DoorLine::kSecurity), c.line_15);
    EXPECT_EQ(door->security_level, c.security_level);
    EXPECT_EQ(door->line(DoorLine::kTotalCalls), c.total_calls);
    EXPECT_EQ(door->lines[c.lines_in_file - 1], "9999");
    EXPECT_EQ(door->line(DoorLine::kSysopName), "");
    EXPECT_EQ(door->line(DoorLine::kAlias), "");
    EXPECT_EQ(door->line(DoorLine::kCallTime), "");
  }
}

TEST(DoorInfoTest, LinesAreKeptExactlyAndNothingAfterLine52IsRead) {
  // The changed lines hold what a careless reader would alter: outer spaces, a comma, an empty
  // text and quotation marks.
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
    EXPECT_EQ(door->lines[51], "\"last\"") << c.what;
    EXPECT_EQ(door->lines[2], "line 3") << c.what;
  }
}

TEST(DoorInfoTest, SecurityLevelFollowsTheNumberRule) {
  // &H20 is hexadecimal, 2 times 16, hence 32. 10.00000001 becomes 10 because neighbouring
  // single-precision values near 10 lie about a millionth apart, far more than the difference.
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

// `text` with LF line ends for CR LF.
std::string lf_lines(std::string text) {
  // Dropping every CR is enough because the texts passed in have CR only in their line ends.
  std::erase(text, '\r');
  return text;
}

// Covers both limits, 31 and 52 lines, and some counts between them. A last line without a line
// end still counts, while byte 26 ends the file: what follows it is not read, so 51 lines and then
// byte 26 make 51.
TEST(DoorInfoTest, AFileOf31To51LinesReadsWithTheRestEmpty) {
  const std::string thirty_one = door_text({}, 31);
  const struct {
    const char* what;
    std::string contents;
    int lines_in_file;
  } cases[] = {
      {"31 lines, CR LF", thirty_one, 31},
      {"31 lines, LF", lf_lines(thirty_one), 31},
      {"31 lines, no line end after the last",
       thirty_one.substr(0, thirty_one.size() - 2), 31},
      {"40 lines", door_text({}, 40), 40},
      {"51 lines", door_text({}, 51), 51},
      {"byte 26 before line 52", door_text({}, 51) + "\x1aline 52\r\n", 51},
      {"byte 26 right after line 31", thirty_one + "\x1aline 32\r\n", 31},
      {"52 lines", door_text(), 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto door = read_text(c.contents);
    ASSERT_TRUE(door.ok()) << door.error().message;
    EXPECT_EQ(door->lines_in_file, c.lines_in_file);
    EXPECT_EQ(door->lines[30], "line 31");
    EXPECT_EQ(door->security_level, 20);
    for (int line = 1; line <= kDoorLineCount; ++line) {
      EXPECT_EQ(door->lines[line - 1],
                line <= c.lines_in_file ? door_text_line(line) : "")
          << "line " << line;
    }
  }
}

// What a board writes into a line of its own: the password as binary bytes, with
// a CR among them, and the low byte of the number of calls after them.
TEST(DoorInfoTest, AStrayCrInLfLinesIsAByteOfItsLine) {
  // The literal is split before the 9 because a hexadecimal escape takes in every hexadecimal
  // digit that follows it, and 9 is one. The bytes end in 2 and not in CR, as a CR right before
  // the LF would change how the whole file is read.
  const std::string password =
      "\r\xF0\xD7\xB8,\xAC\x9A\xFE>Q\xB3\xF2W\xCE\x95"
      "9\x02";
  // LF line ends are what make the CR in the password a stray one.
  const std::string with_password = door_text({{14, password}}, 52, "\n");
  const struct {
    const char* what;
    std::string contents;
    int line;
    std::string text;  // door line `line`
  } cases[] = {
      {"a CR at the start of line 14", with_password, 14, password},
      {"two CRs in a 31-line file", door_text({{3, "\r \r."}}, 31, "\n"), 3, "\r \r."},
      {"the line after it", with_password, 15, "20"},
      {"a byte-order mark first", "\xEF\xBB\xBF" + with_password, 14, password},
      // Lines that end in CR alone, or CR LF, one with an LF byte in it.
      {"lines ending in CR alone", door_text({{14, "a\nb"}}, 52, "\r"), 14, "a\nb"},
      {"lines ending in CR LF", door_text({{14, "a\nb"}}), 14, "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto door = read_text(c.contents);
    ASSERT_TRUE(door.ok()) << door.error().message;
    EXPECT_EQ(door->lines[c.line - 1], c.text);
    EXPECT_EQ(door->lines[9], "line 10");
  }

  // MaximusNG's 31 lines with a password byte that is a CR.
  auto door = read_text(fixture("stray-cr-31-lines-lf.sys"));
  // The same rule on a stored file, where the CR stands in the middle of the password.
  ASSERT_TRUE(door.ok()) << door.error().message;
  EXPECT_EQ(door->lines_in_file, 31);
  EXPECT_EQ(door->lines[13],
            "^\xF0\xD7\r,\xAC\x9A\xFE>Q\xB3\xF2W\xCE\x95"
            "9\x02");
  EXPECT_EQ(door->line(DoorLine::kFullName), "Terry");
  EXPECT_EQ(door->security_level, 20);
  EXPECT_EQ(door->line(DoorLine::kTotalCalls), "2");
}

// Compares the whole sentence, so a change of wording in missing_door_lines has to be made here
// too. The pieces that several cases share are built first.
TEST(DoorInfoTest, MissingLinesSayWhatFollows) {
  const std::string sysop =
      "no sysop's name (line 35), so item 7 leaves no one out, and only items 9 to 11 "
      "can leave the sysop out";
  const std::string call_time =
      "no time of call (line 44), so the log's On column stays blank, and a second "
      "run for a call is told by the name and the number of calls alone";
  const std::string offered =
      "; where the board offers the 52-line DOOR.SYS, it has them";
  std::vector<std::pair<int, std::string>> padded;
  for (int line = 32; line <= 52; ++line) padded.emplace_back(line, "");
  const struct {
    const char* what;
    std::string contents;
    std::string show_alias;
    std::optional<std::string> said;
  } cases[] = {
      {"31 lines", door_text({}, 31, "\n"), "N",
       "lines 32 to 52 are missing (the file holds 31 lines) and read as empty: " +
           sysop + "; no alias (line 36); " + call_time + offered},
      {"31 lines, aliases shown", door_text({}, 31), "Y",
       "lines 32 to 52 are missing (the file holds 31 lines) and read as empty: " +
           sysop +
           "; no alias (line 36), so with item 6 on every caller is listed by an "
           "empty name: set item 6 to N; " +
           call_time + offered},
      {"36 lines", door_text({}, 36), "Y",
       "lines 37 to 52 are missing (the file holds 36 lines) and read as empty: " +
           call_time + offered},
      {"44 lines", door_text({}, 44), "N",
       "lines 45 to 52 are missing (the file holds 44 lines) and read as empty; zorva "
       "uses none of them"},
      {"51 lines", door_text({}, 51), "N",
       "line 52 is missing (the file holds 51 lines) and reads as empty; zorva uses "
       "none of them"},
      {"52 lines, 32 to 52 empty", door_text(padded), "N",
       "lines 32 to 52 are empty, as in a board's 31-line DOOR.SYS padded to 52: " +
           sysop + "; no alias (line 36); " + call_time + offered},
      {"52 lines, 32 to 51 empty", door_text({padded.begin(), padded.end() - 1}), "N",
       std::nullopt},
      {"52 lines", door_text(), "N", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto door = read_text(c.contents);
    ASSERT_TRUE(door.ok()) << door.error().message;
    BulletinConfig config;
    // This is the one setting that missing_door_lines looks at, so the rest of the configuration
    // keeps its defaults.
    config.show_alias = c.show_alias;
    // An expected nullopt matches only when no sentence is returned at all; an empty one would
    // fail.
    EXPECT_EQ(missing_door_lines(*door, config), c.said);
  }
}

// Checks the error code along with the full message, since the context put in front of the message
// must leave the code as it was.
TEST(DoorInfoTest, FailureSaysWhatIsWrongWithTheFile) {
  std::string text = door_text();
  // The common end of every message about a file that is too short.
  const std::string least = ": 31 are the least, 52 the whole DOOR.SYS";
  // An LF file with a CR LF line in it reads by its CRs: as two lines.
  std::string with_cr_lf_in_lf_file = lf_lines(text);
  with_cr_lf_in_lf_file.replace(with_cr_lf_in_lf_file.find("\nline 7\n"), 1, "\r\n");
  std::string with_cr_nul_lf = lf_lines(text);
  // The s suffix makes the replacement a string with a known length; as a plain literal it would
  // end at the NUL and put in the CR alone.
  with_cr_nul_lf.replace(with_cr_nul_lf.find("\nline 7\n"), 1, "\r\0\n"s);

  const struct {
    const char* what;
    std::string contents;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"30 lines", lf_lines(door_text({}, 30)), ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 30 lines" + least},
      {"byte 26 before line 31", door_text({}, 30) + "\x1aline 31\r\n",
       ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 30 lines" + least},
      {"one line", "COM1:\r\n", ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 1 line" + least},
      {"empty file", "", ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 0 lines" + least},
      // MaximusNG on a 13th call: the count's byte, a CR, right before the LF.
      {"a line 14 that ends in CR", door_text({{14, "\xF0\xD7\r"}}, 31, "\n"),
       ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 2 lines" + least},
      {"LF lines with a CR LF among them", with_cr_lf_in_lf_file, ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 2 lines" + least},
      {"LF lines with a CR, a NUL and an LF among them", with_cr_nul_lf,
       ErrorCode::kPastEnd,
       "door information file: DOOR.SYS: holds only 2 lines" + least},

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
    EXPECT_EQ(door.error().message, c.message) << c.what;
  }
}

// The message gives the path twice over: first as the configuration writes it, then as the
// directory that was searched, with backslashes turned, the directory name in lower case and the
// dots worked out. So ../drop/./node2 from /home/bbs/zorva becomes /home/bbs/drop/node2.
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
    // No DOOR.SYS is added, so every open must fail; read_text cannot serve here because it adds
    // the file first.
    MemoryFileSystem files;
    files.add_file("node1/door.bak", "");  // the directory node1 is there
    // Makes this one path fail with kPathNotFound, the code that goes with the added words about a
    // directory that does not exist. The other paths fail by themselves with kNotFound.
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
