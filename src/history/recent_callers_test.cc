/*
 * Runs the last callers code against an in-memory file system and compares the resulting bytes.
 * caller() makes the entry of a call and line_of() the line callers.dat should hold for it, so the
 * two must agree column by column. Two tests look at the conversions between a call and its line
 * alone; the others set up a Board's files, add a call and look at what the files or the recorded
 * failures then show. Injected failures are set before the call is added, since one add does all
 * the reading and writing.
 */
#include "history/recent_callers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/caller_log.h"
#include "platform/memory_file_system.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

// At namespace scope, so that the captureless lambdas of the failure cases can name it.
const std::string kCallers(kLastCallersStatePath);
const std::string kBulletin = "CALLERS.TXT";

std::string spaces(std::size_t count) { return std::string(count, ' '); }

CallerEntry caller(const std::string& name) {
  return {.display_name = name,
          .city = "LAKESIDE",
          .on_time = "14:02",
          .off_time = "14:37",
          .call_date = "07-14",
          .speed = "38400",
          .total_calls = "127",
          .node = "2",
          .level_label = "Member",
          .name_as_typed = name};
}

// The line of callers.dat for `name`'s call on `date`.
std::string line_of(const std::string& name, const std::string& date = "07-14-1995") {
  // The name is padded to 17 columns and the city to 20, which puts the time of call at column 38
  // and the time off at 45. A name longer than 17 would make the unsigned subtraction wrap round.
  return date + " " + name + spaces(17 - name.size()) + "LAKESIDE" + spaces(12) +
         "14:02  14:37  38400  127   2  Member\r\n";
}

// The bulletin's path must be set: add_to_recent_callers returns at once when it is empty.
BulletinConfig keeping(int count) {
  BulletinConfig config;
  config.board_name = "Blue Fern";
  config.last_callers_path = kBulletin;
  config.last_callers_count = count;
  return config;
}

// The clock stands at the minute the caller leaves, on the same day as the date that add() passes.
struct Board : InMemoryRun {
  Board() { clock.time = local_time(1995, 7, 14, 14, 37); }

  void add(const std::string& name, int count = 10) {
    add_to_recent_callers(env, keeping(count), caller(name), "07-14-1995");
  }

  // The record lines of the Last Callers bulletin, without their colour codes.
  std::vector<std::string> records() const {
    std::vector<std::string> lines;
    // A missing bulletin reads as empty and so gives no records.
    const std::string bulletin = files.contents(kBulletin).value_or("");
    std::size_t start = bulletin.find("@X0B\r\n");
    if (start == std::string::npos) return lines;
    // Steps over the six characters of the marker, so that the first record starts on the line
    // after it.
    start += 6;
    // An empty line ends the records, as does text without a further line end. Each record loses
    // its last four characters, a colour code, so a line here must have at least four.
    for (std::size_t end;
         (end = bulletin.find("\r\n", start)) != std::string::npos && end > start;
         start = end + 2) {
      lines.push_back(bulletin.substr(start, end - start - 4));
    }
    return lines;
  }
};

// The time of call fills exactly seven columns: "14:02" gets two blanks, "2:02 pm" touches the
// time off, and "02:02:17 pm" is cut to "02:02:1".
TEST(RecentCallTest, IsTheLogsLineOnOneLine) {
  const std::string after_on = "14:37  38400  127   2  Member";
  const std::string first37 = "NIGHT OWL" + spaces(8) + "LAKESIDE" + spaces(12);
  const struct {
    std::string on_time;
    std::string line;
  } cases[] = {
      {"14:02", first37 + "14:02  " + after_on},
      {"2:02 pm", first37 + "2:02 pm" + after_on},
      // Longer, the time of call would break the log's line in two.
      {"02:02 pm", first37 + "02:02 p" + after_on},
      {"02:02:17 pm", first37 + "02:02:1" + after_on},
      {"", first37 + spaces(7) + after_on},
  };
  for (const auto& c : cases) {
    CallerEntry entry = caller("NIGHT OWL");
    entry.on_time = c.on_time;
    const RecentCall call = recent_call(entry, "07-14-1995");
    EXPECT_EQ(call, (RecentCall{"07-14-1995", c.line})) << c.on_time;
    // Only a time that fits can be compared with the log's own line; a longer one is cut in the
    // call but not in the entry passed here.
    if (c.on_time.size() <= 7) {
      EXPECT_EQ(call.line + "\r\n", log_line_text(entry)) << c.on_time;
    }
  }
}

// Only the shape of the date counts, so "99-99-0000" passes. The blank after it is required even
// when nothing follows: "07-14-1995 " is a call with an empty line, "07-14-1995" is none. Just one
// blank is taken off, and a second stays in the line.
TEST(RecentCallTest, ALineIsACallWhenItBeginsWithADateAndABlank) {
  const struct {
    std::string text;
    std::optional<RecentCall> call;
  } cases[] = {
      {"07-14-1995 NIGHT OWL", RecentCall{"07-14-1995", "NIGHT OWL"}},
      {"07-14-1995  two blanks", RecentCall{"07-14-1995", " two blanks"}},
      {"07-14-1995 ", RecentCall{"07-14-1995", ""}},
      {"99-99-0000 x", RecentCall{"99-99-0000", "x"}},
      {"07-14-1995", std::nullopt},
      {"07-14-1995NIGHT OWL", std::nullopt},
      {"07-14-1995\tNIGHT OWL", std::nullopt},
      {"7-14-1995 NIGHT OWL", std::nullopt},
      {"07-14-95 NIGHT OWL", std::nullopt},
      {"07/14/1995 NIGHT OWL", std::nullopt},
      {"O7-14-1995 NIGHT OWL", std::nullopt},
      {" 07-14-1995 NIGHT OWL", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_recent_call(c.text), c.call) << testing::PrintToString(c.text);
  }
}

TEST(AddToRecentCallersTest, TheCallGoesFirstAndAtMostTheCountIsKept) {
  // The dates are out of order on purpose of the check: THREE is the latest but stays last,
  // because calls keep the file's order and are not sorted.
  const std::string three =
      line_of("ONE", "07-13-1995") + line_of("TWO", "07-12-1995") + line_of("THREE");
  // The count includes the new call: with 3, reading stops after two old ones, and with 1 no line
  // is read. Lines that are no calls do not use up the count, so TWO and FOUR are both kept with a
  // count of 3.
  const struct {
    const char* what;
    std::optional<std::string> old_file;  // none: no callers.dat yet
    int count;
    std::string expected;
  } cases[] = {
      {"no file yet", std::nullopt, 10, line_of("NEW")},
      {"an empty file", "", 10, line_of("NEW")},
      {"three calls", three, 10, line_of("NEW") + three},
      {"the count made smaller", three, 3,
       line_of("NEW") + line_of("ONE", "07-13-1995") + line_of("TWO", "07-12-1995")},
      {"one call kept", three, 1, line_of("NEW")},
      {"the count made larger", three, 5, line_of("NEW") + three},
      {"lines with Unix line ends", "07-13-1995 ONE\n07-12-1995 TWO\n", 10,
       line_of("NEW") + "07-13-1995 ONE\r\n07-12-1995 TWO\r\n"},
      {"a last line without its line end", "07-13-1995 ONE", 10,
       line_of("NEW") + "07-13-1995 ONE\r\n"},
      // What a sysop changed in a call is kept as it reads.
      {"a call edited by hand", "07-13-1995 O N E  somewhere\r\n", 10,
       line_of("NEW") + "07-13-1995 O N E  somewhere\r\n"},
      {"lines that are no calls are dropped",
       "\r\n7-13-1995 ONE\r\n07-13-1995 TWO\r\nnotes\r\n07/12/1995 THREE\r\n"
       "07-11-1995 FOUR\r\n",
       3, line_of("NEW") + "07-13-1995 TWO\r\n07-11-1995 FOUR\r\n"},
      {"a line too long to hold",
       "07-13-1995 ONE\r\n07-13-1995 " + std::string(40000, 'x') +
           "\r\n07-12-1995 TWO\r\n",
       10, line_of("NEW") + "07-13-1995 ONE\r\n07-12-1995 TWO\r\n"},
  };
  for (const auto& c : cases) {
    Board board;
    // An optional holding "" still makes a file, which keeps the empty file apart from the missing
    // one.
    if (c.old_file) board.files.add_file(kCallers, *c.old_file);
    board.add("NEW", c.count);
    EXPECT_EQ(board.files.contents(kCallers), c.expected) << c.what;
    const std::vector<ErrorCode> missing = {ErrorCode::kNotFound};
    // A missing callers.dat is recorded as kNotFound although the add goes on. A line too long to
    // hold is passed over without a record.
    EXPECT_EQ(board.failure_codes(), c.old_file ? std::vector<ErrorCode>{} : missing)
        << c.what;
    EXPECT_EQ(board.files.paths(), (std::vector<std::string>{kBulletin, kCallers}))
        << c.what;
    // The bulletin lists what callers.dat holds.
    std::size_t calls = 0;
    // Counts the calls by their line ends, stepping two characters past each one found.
    for (std::size_t at = 0; (at = c.expected.find("\r\n", at)) != std::string::npos;
         at += 2)
      ++calls;
    EXPECT_EQ(board.records().size(), calls) << c.what;
  }
}

// The bulletin shows the month and day of the call where callers.dat has the time off, so
// "12-31-1994" becomes "12-31". Its title gives the configured count, 10, though only three calls
// are listed.
TEST(AddToRecentCallersTest, TheBulletinListsTheCallsOfCallersDat) {
  Board board;
  board.files.add_file(kCallers, line_of("ONE", "07-13-1995") + "notes\r\n" +
                                     line_of("TWO", "12-31-1994"));
  board.add("NEW");
  const std::string after_on = "LAKESIDE" + spaces(12) + "14:02  ";
  const std::string after_date = "  38400  127   2  Member";
  EXPECT_EQ(board.records(), (std::vector<std::string>{
                                 "NEW" + spaces(14) + after_on + "07-14" + after_date,
                                 "ONE" + spaces(14) + after_on + "07-13" + after_date,
                                 "TWO" + spaces(14) + after_on + "12-31" + after_date,
                             }));
  EXPECT_NE(board.files.contents(kBulletin).value_or("").find("The Last 10 Callers"),
            std::string::npos);
}

// The new callers.dat is synced before it is closed, so both calls must still be there after the
// cut.
TEST(AddToRecentCallersTest, CallersDatSurvivesAPowerCut) {
  Board board;
  board.files.add_file(kCallers, line_of("OLDER"));
  board.add("NEW");
  board.files.power_cut();
  EXPECT_EQ(board.files.contents(kCallers), line_of("NEW") + line_of("OLDER"));
}

TEST(AddToRecentCallersTest, NothingIsReadOrWrittenWithoutTheBulletin) {
  Board board;
  board.files.add_file(kCallers, line_of("OLDER"));
  BulletinConfig config = keeping(10);
  config.last_callers_path = "";
  add_to_recent_callers(board.env, config, caller("NEW"), "07-14-1995");
  // Not even an open is allowed, as the path is checked before callers.dat is touched.
  EXPECT_EQ(board.files.open_count(kCallers), 0);
  EXPECT_EQ(board.files.contents(kCallers), line_of("OLDER"));
  EXPECT_EQ(board.files.paths(), std::vector<std::string>{kCallers});
  EXPECT_TRUE(board.failures.errors.empty());
}

TEST(AddToRecentCallersTest, WhenCallersDatFailsBothFilesStayAsTheyWere) {
  const Error failure{ErrorCode::kIoError, "the reason"};
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&, const Error&)> fail;
    std::string message;
  } cases[] = {
      {"an open refused",
       [](MemoryFileSystem& f, const Error& e) { f.fail_open(kCallers, e); },
       "cannot read the last callers: callers.dat: the reason"},
      {"a read refused part-way",
       [](MemoryFileSystem& f, const Error& e) { f.fail_read(kCallers, 100, e); },
       "cannot read the last callers: callers.dat: the reason"},
      {"a file that cannot be replaced",
       [](MemoryFileSystem& f, const Error& e) { f.fail_create(kCallers, e); },
       "cannot keep the last callers: callers.dat: the reason"},
      {"a full disk",
       [](MemoryFileSystem& f, const Error& e) { f.fail_write(kCallers, 100, e); },
       "cannot keep the last callers: callers.dat: the reason"},
  };
  // Each of these lines is 86 bytes long, 344 in all, so the 100 given to fail_read and fail_write
  // falls within the second line, after one call has gone through.
  const std::string old_file =
      line_of("ONE") + line_of("TWO") + line_of("THREE") + line_of("FOUR");
  for (const auto& c : cases) {
    Board board;
    board.files.add_file(kCallers, old_file);
    board.files.add_file(kBulletin, "old bulletin\r\n");
    c.fail(board.files, failure);
    board.add("NEW");
    EXPECT_EQ(board.files.contents(kCallers), old_file) << c.what;
    EXPECT_EQ(board.files.contents(kBulletin), "old bulletin\r\n") << c.what;
    EXPECT_EQ(board.files.paths(), (std::vector<std::string>{kBulletin, kCallers}))
        << c.what;
    std::vector<Error> failures;
    // Errors with the code kGivenUp are left out, so that what remains is the cause alone,
    // expected exactly once and with the context of the step that failed.
    for (const Error& error : board.failures.errors)
      if (error.code != ErrorCode::kGivenUp) failures.push_back(error);
    EXPECT_EQ(failures, (std::vector<Error>{{failure.code, c.message}})) << c.what;
  }
}

// callers.dat is replaced before the bulletin is written, so a failure there does not lose the
// call, and the next add lists it from callers.dat.
TEST(AddToRecentCallersTest, ABulletinThatCannotBeWrittenLeavesCallersDatNew) {
  Board board;
  board.files.add_file(kCallers, line_of("OLDER"));
  board.files.fail_create(kBulletin, {ErrorCode::kAccessDenied, "Permission denied"});
  board.add("NEW");
  EXPECT_EQ(board.files.contents(kCallers), line_of("NEW") + line_of("OLDER"));
  EXPECT_EQ(board.files.paths(), std::vector<std::string>{kCallers});
  // Stops the test here when nothing was recorded, since the next check reads the first element.
  ASSERT_FALSE(board.failures.errors.empty());
  EXPECT_EQ(board.failures.errors[0],
            (Error{ErrorCode::kAccessDenied,
                   "cannot open the Last Callers bulletin: CALLERS.TXT: Permission "
                   "denied"}));
}

}  // namespace
}  // namespace zorva
