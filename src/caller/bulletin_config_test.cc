/*
 * Feeds short configuration texts to read_bulletin_config and compares what comes back with values
 * written out by hand. The tests start from one list of 24 lines, change an entry or append text,
 * join the lines into file contents and read them through an in-memory file system. Where a test
 * compares the whole configuration, a field that changes by accident fails it too, not just the
 * field under test. The rest cover refusals, where the error code and the exact message must
 * match. PrintTo stands outside the unnamed namespace because GoogleTest finds it by the namespace
 * of its argument's type.
 */
#include "caller/bulletin_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {

// Items 25 to 28 and what the reader found, for a failed comparison.
void PrintTo(const BulletinConfig& config, std::ostream* os) {
  *os << "{item 25 \"" << config.last_callers_path
      << "\", 26: " << config.last_callers_count << ", 27: " << config.history_days
      << ", 28: " << config.copies.ansi << config.copies.html << ", notes: ";
  // Items 1 to 24 and config_path are not printed. When a failed comparison shows the same text
  // for both sides, the difference lies in one of those.
  if (config.notes) {
    *os << "\"" << config.notes->first << "\" (" << config.notes->reason << ")";
  } else {
    *os << "none";
  }
  for (const std::string& finding : config.findings) *os << ", \"" << finding << "\"";
  *os << "}";
}

namespace {

// The lines of a typical configuration, one item per line.
std::vector<std::string> typical_lines() {
  // Index n holds item n + 1, so lines[4] is the board name (item 5) and lines[13] the first level
  // (item 14). The tests that patch a line by index rely on this order.
  return {"C:\\BBS\\DOOR.SYS",
          "C:\\BBS\\TODAY.TXT",
          "C:\\BBS\\YESTERDY.TXT",
          "Y",
          "Blue Fern",
          "N",
          "Y",
          "Y",
          "TEST CALLER",
          "NEW USER",
          "TEST CALLER",
          "any text",
          "Visitor",
          "10",
          "Member",
          "20",
          "Regular",
          "30",
          "Trusted",
          "50",
          "Co-Sysop",
          "100",
          "Sysop",
          "110"};
}

// What the reader must make of typical_lines, so the two change together. Item 12, "any text", has
// no field here, the level texts have become numbers, and config_path is the name that read_text
// uses. Fields not named keep the defaults for a file that ends after item 24.
BulletinConfig typical_config() {
  return {
      .door_file_path = "C:\\BBS\\DOOR.SYS",
      .today_bulletin_path = "C:\\BBS\\TODAY.TXT",
      .yesterday_bulletin_path = "C:\\BBS\\YESTERDY.TXT",
      .pause_at_end = "Y",
      .board_name = "Blue Fern",
      .show_alias = "N",
      .exclude_sysop = "Y",
      .exclude_local = "Y",
      .excluded_name_1 = "TEST CALLER",
      .excluded_name_2 = "NEW USER",
      .excluded_name_3 = "TEST CALLER",
      .level_names = {{{"Visitor", 10},
                       {"Member", 20},
                       {"Regular", 30},
                       {"Trusted", 50},
                       {"Co-Sysop", 100},
                       {"Sysop", 110}}},
      .config_path = "board.cfg",
  };
}

// Puts `end` after the last line as well. A case that needs a file without a final line end has to
// cut it off again, and text appended to the result starts a new item.
std::string join(const std::vector<std::string>& lines,
                 const std::string& end = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// Each call has a file system of its own, so no case sees another's file. The name "board.cfg"
// comes back in config_path and in the error messages, and the expected values spell it out.
Result<BulletinConfig> read_text(const std::string& contents) {
  MemoryFileSystem files;
  files.add_file("board.cfg", contents);
  return read_bulletin_config(files, "board.cfg");
}

TEST(BulletinConfigTest, ReadsEveryLayoutOfTheSameItemsAlike) {
  auto lines = typical_lines();
  // A comma separates items just as a line end does. Here items 2 and 3 share a line, items 4 to
  // 12 have one each, and items 13 to 24 go label and level together, as in "Visitor,10".
  std::string pairs = lines[0] + "\r\n" + lines[1] + "," + lines[2] + "\r\n";
  for (int i = 3; i < 12; ++i) pairs += lines[i] + "\r\n";
  for (int i = 12; i < 24; i += 2) pairs += lines[i] + "," + lines[i + 1] + "\r\n";

  // The substr takes off the final CR LF, so item 24 ends with the file. In the last case "1E999"
  // is item 25, a text, and is never converted to a number: it causes no overflow, although it
  // would as a level. "anything" is then item 26 and turns what follows item 24 into notes.
  const struct {
    const char* layout;
    std::string contents;
    std::optional<ConfigNotes> notes{};  // what follows item 24 is taken for
  } cases[] = {
      {"one item per line", join(lines)},
      {"pairs on one line", pairs},
      {"Unix line ends", join(lines, "\n")},
      {"no line end after the last item",
       join(lines).substr(0, join(lines).size() - 2)},
      {"lines after the 24 items", join(lines) + "1E999\r\nanything\r\n",
       ConfigNotes{"1E999", "item 26, \"anything\", is not a whole number"}},
  };
  for (const auto& c : cases) {
    auto config = read_text(c.contents);
    ASSERT_TRUE(config.ok()) << c.layout << ": " << config.error().message;
    // Built afresh for each case, with `notes` as the one field that may differ between layouts.
    BulletinConfig expected = typical_config();
    expected.notes = c.notes;
    EXPECT_EQ(*config, expected) << c.layout;
  }
}

TEST(BulletinConfigTest, OptionalItemsAfterTheTwentyFourthTakeTheirDefaults) {
  // Split as items, this text gives its first line as item 25. Item 26 ends at the comma before
  // "from zorva's", which is why the reason below quotes the second line only up to "bulletins".
  const std::string notes =
      "Nothing below the 24th item is read: notes may go here.\r\n"
      "Items 1 to 3: the door information file and the two bulletins, from zorva's "
      "data directory.\r\n"
      "See man zorva and doc/files.md.\r\n";
  const std::string as_notes_first =
      "Nothing below the 24th item is read: notes may go here.";
  const std::string as_notes_why =
      "item 26, \"Items 1 to 3: the door information file and the two bulletins\", "
      "is not a whole number";
  // The reason given when items 26 and 27 are empty or absent. When one of them holds other text,
  // the reason quotes that item instead.
  const std::string no_number =
      "neither item 26 nor item 27 is written as a whole number";
  // The finding expected when item 25 resembles a file name but the text is taken for notes.
  // `item` is the one that spoiled the reading: 26 for "ten", 27 for "thirty". The number
  // suggested depends on it, 10 callers or 30 days.
  auto meant = [](int item) {
    return "item 25, \"CALLERS.TXT\", looks like a bulletin's file name, but the text "
           "after item 24 is taken for notes: write item " +
           std::to_string(item) + " as a whole number, such as " +
           (item == 26 ? "10" : "30");
  };
  // The two numbers treat excess differently: 100 callers fall back to the default of 10, not to
  // 99, while 5000 days are held at 3660. A count of 0 also gives 10, but without a finding. The
  // row of forty nines has a value beyond any 64-bit integer, and its finding shows the number
  // shortened with dots.
  const struct {
    const char* what;
    std::string after_24;
    // Expected last_callers_path. It is empty whenever the text counts as notes, even if its first
    // line is a file name.
    std::string path;
    int count;
    int days;
    std::optional<ConfigNotes> notes;  // what the text after item 24 was taken for
    // Rows that leave this out expect no findings, so an unexpected one fails the comparison.
    // "Sysop notes" is such a row: it does not look like a file name, so the sysop is told
    // nothing.
    std::vector<std::string> findings{};
  } cases[] = {
      {"none", "", "", 10, 0, std::nullopt},
      {"all three", "CALLERS.TXT\r\n20\r\n30\r\n", "CALLERS.TXT", 20, 30, std::nullopt},
      {"a path and a count", "CALLERS.TXT\r\n20\r\n", "CALLERS.TXT", 20, 0,
       std::nullopt},
      {"on one line, blanks around the numbers", "CALLERS.TXT, 5 ,  7\r\n",
       "CALLERS.TXT", 5, 7, std::nullopt},
      {"a tab after each number", "CALLERS.TXT\r\n10\t\r\n30\t\r\n", "CALLERS.TXT", 10,
       30, std::nullopt},
      {"blanks inside quotes", "CALLERS.TXT\r\n\"10 \"\r\n\" 30\"\r\n", "CALLERS.TXT",
       10, 30, std::nullopt},
      {"notes after item 27 are not read", "CALLERS.TXT\r\n20\r\n30\r\n" + notes,
       "CALLERS.TXT", 20, 30, std::nullopt},
      {"an empty path keeps none", "\r\n20\r\n30\r\n", "", 20, 30, std::nullopt},
      {"days alone", "\r\n\r\n30\r\n", "", 10, 30, std::nullopt},
      {"no callers asked for", "CALLERS.TXT\r\n0\r\n0\r\n", "CALLERS.TXT", 10, 0,
       std::nullopt},
      {"the most of each", "CALLERS.TXT\r\n99\r\n3660\r\n", "CALLERS.TXT", 99, 3660,
       std::nullopt},
      {"more than the most",
       "CALLERS.TXT\r\n100\r\n5000\r\n",
       "CALLERS.TXT",
       10,
       3660,
       std::nullopt,
       {"item 26, 100, is more than 99: the \"Last Callers\" bulletin lists 10 callers",
        "item 27, 5000, is more than 3660: 3660 days are kept in history"}},
      {"numbers of any length",
       "CALLERS.TXT\r\n99999999999\r\n00000000000000030\r\n",
       "CALLERS.TXT",
       10,
       30,
       std::nullopt,
       {"item 26, 99999999999, is more than 99: the \"Last Callers\" bulletin lists "
        "10 callers"}},
      {"days of many digits",
       "CALLERS.TXT\r\n10\r\n" + std::string(40, '9') + "\r\n",
       "CALLERS.TXT",
       10,
       3660,
       std::nullopt,
       {"item 27, 999999999999..., is more than 3660: 3660 days are kept in history"}},
      // What earlier versions invited sysops to write below item 24 is no item.
      {"notes", notes, "", 10, 0, ConfigNotes{as_notes_first, as_notes_why}},
      {"a single line of notes", "Sysop notes\r\n", "", 10, 0,
       ConfigNotes{"Sysop notes", no_number}},
      {"a path alone",
       "CALLERS.TXT\r\n",
       "",
       10,
       0,
       ConfigNotes{"CALLERS.TXT", no_number},
       {meant(26)}},
      {"a path and empty counts",
       "CALLERS.TXT\r\n\r\n\r\n",
       "",
       10,
       0,
       ConfigNotes{"CALLERS.TXT", no_number},
       {meant(26)}},
      {"a count that is a word",
       "CALLERS.TXT\r\nten\r\n30\r\n",
       "",
       10,
       0,
       ConfigNotes{"CALLERS.TXT", "item 26, \"ten\", is not a whole number"},
       {meant(26)}},
      {"a count with a sign",
       "CALLERS.TXT\r\n-5\r\n",
       "",
       10,
       0,
       ConfigNotes{"CALLERS.TXT", "item 26, \"-5\", is not a whole number"},
       {meant(26)}},
      {"a days count that is a word",
       "CALLERS.TXT\r\n10\r\nthirty\r\n",
       "",
       10,
       0,
       ConfigNotes{"CALLERS.TXT", "item 27, \"thirty\", is not a whole number"},
       {meant(27)}},
      {"a note too long to be an item", std::string(40000, 'x') + "\r\n", "", 10, 0,
       ConfigNotes{"", "item 25 is longer than 32767 bytes"}},
  };
  for (const auto& c : cases) {
    // The first byte of after_24 begins item 25. Thus "\r\n\r\n30\r\n" leaves items 25 and 26
    // empty and makes 30 item 27.
    auto config = read_text(join(typical_lines()) + c.after_24);
    ASSERT_TRUE(config.ok()) << c.what << ": " << config.error().message;
    BulletinConfig expected = typical_config();
    expected.last_callers_path = c.path;
    expected.last_callers_count = c.count;
    expected.history_days = c.days;
    expected.notes = c.notes;
    expected.findings = c.findings;
    EXPECT_EQ(*config, expected) << c.what;
  }
}

TEST(BulletinConfigTest, ItemTwentyEightNamesTheCopiesToKeep) {
  // `none` can be const without an initializer because both flags have default values in the
  // struct.
  const BulletinCopies none, ansi{.ansi = true}, html{.html = true},
      both{.ansi = true, .html = true};
  const struct {
    const char* item_28;
    BulletinCopies copies;
  } cases[] = {
      {"", none},
      {"   \t ", none},
      {"ANS", ansi},
      {"htm", html},
      {"ANS HTM", both},
      {"\tHtm\t\taNs  ", both},
      {"ANS ANS", ansi},
      // Anything else there is a note, not an item.
      {"ANSI", none},
      {"ANS,HTM", ansi},  // the comma ends the item: "HTM" is a note after it
      {"ANS TXT", none},
      {"Copies: ANS", none},
  };
  for (const auto& c : cases) {
    // Items 25 to 27 are valid in each case, so the text counts as items whatever item 28 holds.
    // The line after item 28 must have no effect on the result.
    auto config = read_text(join(typical_lines()) + "CALLERS.TXT\r\n20\r\n30\r\n" +
                            c.item_28 + "\r\nMore notes\r\n");
    ASSERT_TRUE(config.ok()) << c.item_28 << ": " << config.error().message;
    EXPECT_EQ(config->copies, c.copies) << '"' << c.item_28 << '"';
    // An item 28 that names no copies is passed over by itself; it must not turn the path and the
    // counts before it into notes.
    EXPECT_EQ(config->last_callers_path, "CALLERS.TXT") << c.item_28;
    EXPECT_EQ(config->history_days, 30) << c.item_28;
  }
  // Item 28 is read only after items 25 to 27.
  auto short_file = read_text(join(typical_lines()) + "CALLERS.TXT\r\nANS\r\n");
  ASSERT_TRUE(short_file.ok());
  // "ANS" stands in the place of item 26 here. It is not a whole number, so the text is notes and
  // no copies are kept.
  EXPECT_EQ(short_file->copies, none);
  // Copies alone show that the text was written as items.
  auto copies_alone = read_text(join(typical_lines()) + "\r\n\r\n\r\nHTM\r\n");
  ASSERT_TRUE(copies_alone.ok());
  EXPECT_EQ(copies_alone->copies, html);
  // Items 25, 26 and 27 are empty, so HTM alone decides that this is no note.
  EXPECT_EQ(copies_alone->notes, std::nullopt);
}

TEST(BulletinConfigTest, UnquotedCommaShiftsEveryLaterItem) {
  auto lines = typical_lines();
  // Gives two items, "Blue" and "Fern", the second without its leading blank. From there on each
  // line supplies the item one place later than it should.
  lines[4] = "Blue, Fern";
  auto config = read_text(join(lines));
  ASSERT_TRUE(config.ok()) << config.error().message;

  EXPECT_EQ(config->board_name, "Blue");
  EXPECT_EQ(config->show_alias, "Fern");
  EXPECT_EQ(config->exclude_sysop, "N");
  EXPECT_EQ(config->exclude_local, "Y");
  EXPECT_EQ(config->excluded_name_1, "Y");
  EXPECT_EQ(config->excluded_name_2, "TEST CALLER");
  // The second "TEST CALLER", meant as item 11, has moved to item 12 and is dropped. That name is
  // still excluded here through item 10.
  EXPECT_EQ(config->excluded_name_3, "NEW USER");
  // Each level now comes from a label's line, and the last line is never read.
  const std::array<LevelName, 6> shifted = {
      {{"any text", 0}, {"10", 0}, {"20", 0}, {"30", 0}, {"50", 0}, {"100", 0}}};
  // The reader does not refuse the shifted file: "Visitor" arrives as item 14, and text that is no
  // number gives level 0. The same happens down to "Sysop", now item 24, beside the label "100".
  EXPECT_EQ(config->level_names, shifted);
  // The level pushed past item 24 is a note, never a bulletin's path.
  EXPECT_EQ(config->last_callers_path, "");
  // The parentheses around ConfigNotes are needed, because the preprocessor would otherwise split
  // the macro's arguments at the comma inside the braces.
  EXPECT_EQ(config->notes, (ConfigNotes{"110",
                                        "neither item 26 nor item 27 is written "
                                        "as a whole number"}));
  EXPECT_EQ(config->findings, std::vector<std::string>{});
}

TEST(BulletinConfigTest, QuotedItemKeepsItsComma) {
  auto lines = typical_lines();
  // The quotes are removed and the comma stays in the name, so the items after it keep their
  // places.
  lines[4] = "\"Blue, Fern\"";
  auto config = read_text(join(lines));
  ASSERT_TRUE(config.ok()) << config.error().message;
  BulletinConfig expected = typical_config();
  expected.board_name = "Blue, Fern";
  EXPECT_EQ(*config, expected);
}

TEST(BulletinConfigTest, FlagIsOnOnlyWhenReadAsCapitalY) {
  // Blanks around an unquoted item are dropped before the flag is compared, so "  Y  " is on. A
  // blank inside quotes or a tab stays part of the item, and the flag is off. This is stricter
  // than for items 26 and 27, where surrounding tabs and quoted blanks are ignored.
  const struct {
    std::string line;
    bool on;
  } cases[] = {
      {"Y", true},    {"  Y  ", true},   {"\"Y\"", true}, {"y", false},
      {"Yes", false}, {"YES", false},    {"N", false},    {"", false},
      {"Y\t", false}, {"\" Y\"", false},
  };
  for (const auto& c : cases) {
    auto lines = typical_lines();
    lines[3] = c.line;
    auto config = read_text(join(lines));
    ASSERT_TRUE(config.ok()) << testing::PrintToString(c.line);
    EXPECT_EQ(is_on(config->pause_at_end), c.on) << testing::PrintToString(c.line);
  }
}

TEST(BulletinConfigTest, LevelsAreSinglePrecisionAndKeepTheirOrder) {
  auto lines = typical_lines();
  // Neighbouring single-precision values near 10 lie about 0.000001 apart, so this rounds to
  // exactly 10. The comparisons below can therefore be exact.
  lines[13] = "10.00000001";
  lines[15] = "";      // an empty level is 0
  lines[17] = "&H14";  // the radix form
  lines[19] = "10";    // the same level twice: both kept, in file order
  auto config = read_text(join(lines));
  ASSERT_TRUE(config.ok()) << config.error().message;
  EXPECT_EQ(config->level_names[0].level, 10.0f);
  EXPECT_EQ(config->level_names[1].level, 0.0f);
  // Hexadecimal 14 is 1 * 16 + 4 = 20.
  EXPECT_EQ(config->level_names[2].level, 20.0f);
  EXPECT_EQ(config->level_names[3], (LevelName{"Trusted", 10}));
}

TEST(BulletinConfigTest, FailureNamesTheFileAndTheItem) {
  auto lines = typical_lines();
  auto without_last = lines;
  without_last.pop_back();
  auto overflow = lines;
  // The largest single-precision value is about 3.4E38. 1E39 would still fit a double, so this
  // fails only if the level is held to single precision.
  overflow[13] = "1E39";
  auto mismatch = lines;
  mismatch[21] = "5.5%";
  auto too_long = lines;
  // Longer than the 32767 bytes an item may have. As one of the first 24 items this fails the
  // read, whereas the same length in item 25 merely makes the text notes.
  too_long[4] = std::string(40000, 'x');

  const struct {
    const char* what;
    std::string contents;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"empty file", "", ErrorCode::kPastEnd,
       "configuration file: board.cfg: item 1 missing"},
      {"last level missing", join(without_last), ErrorCode::kPastEnd,
       "configuration file: board.cfg: item 24 missing"},
      {"level beyond single precision", join(overflow), ErrorCode::kOverflow,
       "configuration file: board.cfg: item 14: overflow"},
      {"type character that does not fit", join(mismatch), ErrorCode::kTypeMismatch,
       "configuration file: board.cfg: item 22: type mismatch"},
      {"board name too long", join(too_long), ErrorCode::kTooLong,
       "configuration file: board.cfg: item 5: item too long"},
  };
  for (const auto& c : cases) {
    auto config = read_text(c.contents);
    // ASSERT ends the whole test, so the cases after a file that is wrongly accepted are not
    // tried.
    ASSERT_FALSE(config.ok()) << c.what;
    EXPECT_EQ(config.error().code, c.code) << c.what;
    EXPECT_EQ(config.error().message, c.message) << c.what;
  }
}

TEST(BulletinConfigTest, LinesEndingInCrLfAndInLfAloneAreRefused) {
  const std::string crlf = join(typical_lines());
  auto with_lf_after = [&](int line) {
    std::string contents = crlf;
    std::size_t end = 0;
    for (int n = 1; n <= line; ++n) end = contents.find("\r\n", end) + 2;
    return contents.erase(end - 2, 1);
  };
  std::string one_pasted = join(typical_lines(), "\n");
  one_pasted.insert(one_pasted.find("\n"), "\r");
  const struct {
    const char* what;
    std::string contents;
    const char* named;  // the line of the fewer kind, and how the others end
  } cases[] = {
      // Without the check, Blue Fern would take the show_alias line along.
      {"the board name's line", with_lf_after(5),
       "line 5 ends in LF alone, most lines in CR LF"},
      {"the last item's line", with_lf_after(24),
       "line 24 ends in LF alone, most lines in CR LF"},
      {"a line after the 24 items", crlf + "a later item\n",
       "line 25 ends in LF alone, most lines in CR LF"},
      // The line to mend, not the first line of the file.
      {"LF lines, one line pasted with CR LF", one_pasted,
       "line 1 ends in CR LF, most lines in LF alone"},
  };
  for (const auto& c : cases) {
    auto config = read_text(c.contents);
    ASSERT_FALSE(config.ok()) << c.what;
    EXPECT_EQ(config.error().code, ErrorCode::kRefused) << c.what;
    // The message names the less frequent kind of line end, with its line number, because that is
    // the line to mend.
    EXPECT_EQ(config.error().message,
              std::string("configuration file: board.cfg: mixes line ends: ") +
                  c.named + "; save it with one kind of line end")
        << c.what;
  }
}

TEST(BulletinConfigTest, AFileSavedAsUtf16IsRefusedWithWhatToDo) {
  // How Windows editors save "Unicode" text: two bytes a character, little-endian
  // first, most of them after a byte-order mark.
  auto utf16 = [](const std::string& text, bool big_endian) {
    // Adding a zero byte gives correct UTF-16 just for ASCII characters, which is what
    // typical_lines holds.
    std::string wide;
    for (char c : text) {
      // The braces build the string from a list of characters, so the zero byte is kept. A literal
      // such as "\0" would convert to an empty string.
      wide += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return wide;
  };
  const std::string text = join(typical_lines());
  // The mark is FF FE for little-endian and FE FF for big-endian. The last case has none, so the
  // reader must recognise the encoding from the text's own bytes.
  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"little-endian", "\xFF\xFE" + utf16(text, false)},
      {"big-endian", "\xFE\xFF" + utf16(text, true)},
      {"little-endian without the mark", utf16(text, false)},
  };
  for (const auto& c : cases) {
    auto config = read_text(c.contents);
    ASSERT_FALSE(config.ok()) << c.what;
    EXPECT_EQ(config.error().code, ErrorCode::kRefused) << c.what;
    EXPECT_EQ(config.error().message,
              "configuration file: board.cfg: saved as UTF-16 text; save it as plain "
              "text (ASCII or code page 437, \"ANSI\" in Notepad)")
        << c.what;
  }
  // A UTF-8 mark is skipped, as before.
  auto utf8 = read_text("\xEF\xBB\xBF" + text);
  ASSERT_TRUE(utf8.ok()) << utf8.error().message;
  // If the three bytes of the mark were not skipped, they would become part of item 1, the path of
  // the door file.
  EXPECT_EQ(*utf8, typical_config());
}

TEST(BulletinConfigTest, AMissingFileSaysWhereItWasLookedFor) {
  // `looked` is the directory that the path leads to, not always the current one: a relative path
  // is resolved first, and a path from the root is looked for in "/".
  const struct {
    std::string path;
    std::string looked;
  } cases[] = {
      {"board.cfg", "/home/bbs/zorva"},
      {"nodes/board.cfg", "/home/bbs/zorva/nodes"},
      {"/board.cfg", "/"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    // With the directory in place, "nodes/board.cfg" lacks the file alone.
    ASSERT_TRUE(files.create_directory("nodes").ok());
    auto config = read_bulletin_config(files, c.path);
    ASSERT_FALSE(config.ok()) << c.path;
    EXPECT_EQ(config.error().code, ErrorCode::kNotFound) << c.path;
    EXPECT_EQ(config.error().message,
              "cannot open configuration file: " + c.path +
                  ": No such file or directory (looked for in " + c.looked + ")")
        << c.path;
  }
}

}  // namespace
}  // namespace zorva
