/*
 * Runs the naming functions and the keeping of a day's log against a file system held in memory,
 * so that links, copies, power cuts and failures can be arranged and looked at afterwards. The
 * naming tests are plain tables; the others share a fixture, lay out a log and a history folder,
 * call keep_day, and then compare both the names left in the folder and the failures reported.
 * Reported failures pile up in the fixture during a test, so an empty list also shows that every
 * earlier call of that test was silent. Loops that expect failures clear the list on each pass.
 */
#include "history/history_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "platform/test_blocks.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

TEST(KeptDayNameTest, NamesSortByDateAndFitEightDotThree) {
  const struct {
    std::string date;
    int attempt;
    // Holds nothing where no name may be given. Attempts 0 and 100 stand just outside the range of
    // 1 to 99, and the dates are tried with wrong separators, short fields and a trailing space.
    std::optional<std::string> name;
  } cases[] = {
      {"12-21-2026", 1, "20261221.dat"},
      {"07-14-1995", 1, "19950714.dat"},
      {"07-14-1995", 2, "19950714.002"},
      {"07-14-1995", 99, "19950714.099"},
      {"07-14-1995", 100, std::nullopt},
      {"07-14-1995", 0, std::nullopt},
      {"", 1, std::nullopt},
      {"07-14-95", 1, std::nullopt},
      {"7-14-1995", 1, std::nullopt},
      {"07/14/1995", 1, std::nullopt},
      {"13-01-1995", 1, std::nullopt},
      {"00-14-1995", 1, std::nullopt},
      {"07-32-1995", 1, std::nullopt},
      {"07-00-1995", 1, std::nullopt},
      {"02-29-2024", 1, "20240229.dat"},
      {"02-29-2026", 1, std::nullopt},
      {"07-14-199x", 1, std::nullopt},
      {"07-14-1995 ", 1, std::nullopt},
      // Only days of the calendar.
      {"02-29-2000", 1, "20000229.dat"},
      {"02-29-2001", 1, std::nullopt},
      {"02-29-1900", 1, std::nullopt},
      {"02-30-2001", 1, std::nullopt},
      {"11-31-2026", 1, std::nullopt},
      {"12-31-2026", 1, "20261231.dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kept_day_name(c.date, c.attempt), c.name) << c.date << " #" << c.attempt;
  }
  // Names of later days sort after those of earlier ones, whatever the month.
  EXPECT_LT(*kept_day_name("12-31-1995"), *kept_day_name("01-01-1996"));
  // The date digits decide before the extension is reached: "20260930.099" and "20261001.dat"
  // first differ at the fifth character, 0 against 1, so even the last name of a day sorts before
  // the first name of the next.
  EXPECT_LT(*kept_day_name("09-30-2026", 99), *kept_day_name("10-01-2026"));
}

// The numbered names begin at .002, because the first attempt is the .dat name; .001 and .100 are
// therefore names of other files, which a rollover must leave alone.
TEST(KeptDayNameTest, OnlyZorvasOwnNamesCount) {
  const struct {
    std::string name;
    bool kept;
  } cases[] = {
      {"19950714.dat", true},
      {"19950714.DAT", true},
      {"19950714.Dat", true},
      {"19950714.002", true},
      {"19950714.099", true},
      {"19950714.001", false},
      {"19950714.100", false},
      {"19950714.txt", false},
      {"1995071.dat", false},
      {"199507140.dat", false},
      {"19951314.dat", false},
      {"19950700.dat", false},
      {"19950714_dat", false},
      {"notes.txt", false},
      {"19950714.dat.zorva-new", false},
      {"", false},
      // Names of no real date are the sysop's.
      {"20000229.dat", true},
      {"20010229.dat", false},
      {"20010230.dat", false},
      {"20261131.dat", false},
      {"20261131.002", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_kept_day_name(c.name), c.kept) << c.name;
}

// A name counts as already holding the day only when its file has exactly these bytes; the tests
// make a near miss by adding a line to them.
const std::string kLog = "NEWER\r\nOLDER\r\n";

// GoogleTest builds a new fixture for each test, so every test starts with no log and no history
// folder. Within one test the files and failures carry over from call to call, which the tests of
// repeated rollovers rely on.
class KeepDayTest : public testing::Test, protected InMemoryRun {
 protected:
  // The names in the history folder, in byte order.
  std::vector<std::string> kept() const {
    // Cutting 8 characters takes off "history/". A file below a directory keeps the rest of its
    // path, as in "19950713.dat/a sysop's file", which is how a test sees that such a directory
    // was left alone.
    std::vector<std::string> names;
    for (const std::string& path : files.paths()) {
      if (path.starts_with("history/")) names.push_back(path.substr(8));
    }
    return names;
  }

  // Only the texts are compared here, so a test that uses this does not check the error codes.
  std::vector<std::string> messages() const {
    std::vector<std::string> all;
    for (const Error& error : failures.errors) all.push_back(error.message);
    return all;
  }

  // Matches the start of an operation's name, so a test may give the whole operation or only its
  // first word: a false answer for "copy" rules out every operation that begins that way.
  bool made(const std::string& operation) const {
    const auto& names = files.operation_names();
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return name.starts_with(operation);
    });
  }
};

TEST_F(KeepDayTest, TheDayIsASecondLinkToTheLogAndOnTheDisk) {
  files.add_file("lastcall.dat", kLog);
  keep_day(env, "07-14-1995", 30);
  EXPECT_EQ(kept(), std::vector<std::string>{"19950714.dat"});
  EXPECT_EQ(files.contents("history/19950714.dat"), kLog);
  EXPECT_TRUE(made("link lastcall.dat to history/19950714.dat"));
  EXPECT_FALSE(made("copy"));
  EXPECT_EQ(failures.errors, std::vector<Error>{});
  // keep_day has returned by now, so what can be read after the cut is what it had already brought
  // to the disk.
  files.power_cut();
  EXPECT_EQ(files.contents("history/19950714.dat"), kLog);
}

TEST_F(KeepDayTest, WithoutLinksTheDayIsASyncedCopy) {
  files.refuse_links();
  files.add_file("lastcall.dat", kLog);
  keep_day(env, "07-14-1995", 30);
  EXPECT_EQ(kept(), std::vector<std::string>{"19950714.dat"});
  EXPECT_EQ(files.contents("history/19950714.dat"), kLog);
  // The copy is written under a temporary name and takes the day's name only when complete, so a
  // copy cut short never passes for a kept day.
  EXPECT_TRUE(made("copy lastcall.dat to history/19950714.dat.zorva-new"));
  EXPECT_EQ(failures.errors, std::vector<Error>{});
  files.power_cut();
  EXPECT_EQ(files.contents("history/19950714.dat"), kLog);
}

TEST_F(KeepDayTest, TheOldestDaysBeyondTheKeptAreRemovedByName) {
  files.add_file("lastcall.dat", kLog);
  for (const char* name :
       {"19950710.dat", "19950711.DAT", "19950712.002", "19950712.dat", "19950713.dat"})
    files.add_file("history/" + std::string(name), name);
  // Not of zorva's making, and so left alone however old.
  for (const char* name : {"19950701.txt", "notes.txt", "1995.dat", "19950700.dat"})
    files.add_file("history/" + std::string(name), name);
  // What a copy cut short left: removed.
  files.add_file("history/19950709.dat.zorva-new", "half");

  // Days up to the 14th are the 10th, 11th, 12th, 13th and 14th, and the newest three stay. The
  // 12th has two names but counts once, so four files remain for three days; the 10th and the 11th
  // go, the latter although its extension is in capitals.
  keep_day(env, "07-14-1995", 3);
  EXPECT_EQ(kept(), (std::vector<std::string>{
                        "1995.dat", "19950700.dat", "19950701.txt", "19950712.002",
                        "19950712.dat", "19950713.dat", "19950714.dat", "notes.txt"}));
  EXPECT_EQ(failures.errors, std::vector<Error>{});
}

TEST_F(KeepDayTest, OnlyRealDaysUpToTheDayKeptCountAndGo) {
  const struct {
    const char* what;
    std::vector<std::string> before;  // in history, each holding its own name
    int days;
    std::vector<std::string> after;  // with 19950714.dat, kept now
  } cases[] = {
      {"the names of one date are one day",
       {"19950711.dat", "19950712.002", "19950712.dat", "19950713.dat"},
       3,
       {"19950712.002", "19950712.dat", "19950713.dat"}},
      {"names of no real date are the sysop's",
       {"20010229.dat", "20010230.dat", "20261131.dat", "19950713.dat"},
       1,
       {"20010229.dat", "20010230.dat", "20261131.dat"}},
      {"a day dated after the day kept",
       {"19950712.dat", "19950713.dat", "20300101.dat", "20300102.002"},
       2,
       {"19950713.dat", "20300101.dat", "20300102.002"}},
      {"a folder under a day's name",
       {"19950712.dat", "19950713.dat/a sysop's file"},
       2,
       {"19950712.dat", "19950713.dat/a sysop's file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs an empty file system, or the days left by the row before would count too.
    files = MemoryFileSystem();
    files.add_file("lastcall.dat", kLog);
    for (const std::string& name : c.before) files.add_file("history/" + name, name);
    // In the last row a directory has the name of the 13th, so it is no kept day: the 12th and the
    // 14th make up the two days, and the 12th stays. In the row before it, the days of 2030 are
    // not counted, so the 13th and the 14th are the two and the 12th goes.
    keep_day(env, "07-14-1995", c.days);
    std::vector<std::string> expected = c.after;
    expected.push_back("19950714.dat");
    // The day kept now need not sort last, as the names from 2030 show, and kept() gives byte
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept(), expected);
    EXPECT_EQ(failures.errors, std::vector<Error>{});
  }
}

// A clock far ahead for one rollover keeps a day in the future; it neither counts
// nor goes, and the real days after it are kept as many as item 27 says.
TEST_F(KeepDayTest, ADayFarAheadCostsNoRealDay) {
  for (const char* date : {"07-10-1995", "07-11-1995", "07-12-1995", "01-01-2030",
                           "07-13-1995", "07-14-1995", "07-15-1995"}) {
    files.add_file("lastcall.dat", std::string(date) + "\r\n");
    // The rollover dated 2030 counts itself with the 11th and 12th, so the 10th goes. Those that
    // follow count only up to their own date: the 13th leaves 11, 12 and 13, and the 15th leaves
    // 13, 14 and 15, with the day of 2030 beside them.
    keep_day(env, date, 3);
  }
  EXPECT_EQ(kept(), (std::vector<std::string>{"19950713.dat", "19950714.dat",
                                              "19950715.dat", "20300101.dat"}));
  EXPECT_EQ(failures.errors, std::vector<Error>{});
  EXPECT_EQ(days_kept_after(files, "07-15-1995"),
            std::vector<std::string>{"20300101.dat"});
}

TEST_F(KeepDayTest, DaysKeptAfterADayAreThoseAClockAheadLeft) {
  EXPECT_EQ(days_kept_after(files, "07-14-1995"), std::vector<std::string>{})
      << "no folder";
  for (const char* name :
       {"19950713.dat", "19950714.dat", "20300101.dat", "20300101.002", "20300102.DAT",
        "20010229.dat", "20300103.dat/inside", "notes.txt"})
    files.add_file("history/" + std::string(name), name);
  // Names are listed, not days, so both names of one date appear, .002 first because a digit sorts
  // before a letter. The directory "20300103.dat" is left out, as only regular files are kept
  // days.
  EXPECT_EQ(days_kept_after(files, "07-14-1995"),
            (std::vector<std::string>{"20300101.002", "20300101.dat", "20300102.DAT"}));
  // The day asked about is not after itself, so neither of its two names is given.
  EXPECT_EQ(days_kept_after(files, "01-01-2030"),
            std::vector<std::string>{"20300102.DAT"});
  EXPECT_EQ(days_kept_after(files, "no date"), std::vector<std::string>{});
}

TEST_F(KeepDayTest, TheDayJustKeptStaysThoughItsNameIsTheOldest) {
  files.add_file("lastcall.dat", kLog);
  files.add_file("history/20260101.dat", "later");
  files.add_file("history/20260102.dat", "later still");
  // Both days of 2026 are later than the date being closed, so they are not counted and the limit
  // of two removes nothing.
  keep_day(env, "01-01-1970", 2);
  EXPECT_EQ(kept(),
            (std::vector<std::string>{"19700101.dat", "20260101.dat", "20260102.dat"}));
  // The next rollover keeps the newest two by name.
  files.add_file("lastcall.dat", "the next day\r\n");
  // Now all four dates count, 1970 among them, and the two oldest go: the protection of the day
  // just kept lasts for its own rollover only.
  keep_day(env, "01-03-2026", 2);
  EXPECT_EQ(kept(), (std::vector<std::string>{"20260102.dat", "20260103.dat"}));
}

TEST_F(KeepDayTest, ADayKeptAgainKeepsItsOneName) {
  files.add_file("lastcall.dat", kLog);
  keep_day(env, "07-14-1995", 30);
  keep_day(env, "07-14-1995", 30);
  // With links refused, and the file for the 13th added separately, the name can be recognised
  // only by its bytes, not by being the same file as the log.
  files.refuse_links();
  files.add_file("history/19950713.dat", kLog);
  keep_day(env, "07-13-1995", 30);
  EXPECT_EQ(kept(), (std::vector<std::string>{"19950713.dat", "19950714.dat"}));
  EXPECT_EQ(failures.errors, std::vector<Error>{});
}

TEST_F(KeepDayTest, ANameTakenByAnotherFileIsNeverReplaced) {
  files.add_file("lastcall.dat", kLog);
  files.add_file("history/19950714.dat", "another day's log\r\n");
  // Begins with all the bytes of the log and then goes on, so a comparison that stopped at the end
  // of the shorter file would wrongly take it for the same day.
  files.add_file("history/19950714.002", kLog + "and one more\r\n");
  // Something that is no regular file: reported and passed by.
  files.add_file("history/19950714.003", "");
  files.fail_open("history/19950714.003", not_regular());

  // The first two names hold other bytes and are passed over silently, the third is passed over
  // with a message, and .004 is the first free one. Only a name that is not a regular file is
  // worth telling the sysop about.
  keep_day(env, "07-14-1995", 30);
  EXPECT_EQ(files.contents("history/19950714.dat"), "another day's log\r\n");
  EXPECT_EQ(files.contents("history/19950714.002"), kLog + "and one more\r\n");
  EXPECT_EQ(files.contents("history/19950714.004"), kLog);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"the day's log goes under the next name in "
                                     "history: history/19950714.003: not a regular "
                                     "file"});
}

TEST_F(KeepDayTest, FailuresArePassedOverAndNothingIsRemovedAfterThem) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const Error full{ErrorCode::kDiskFull, "No space left on device"};
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> fault;
    std::vector<std::string> messages;
  } cases[] = {
      {"an unwritable folder",
       [&](MemoryFileSystem& board) {
         board.fail_create("history/19950714.dat", denied);
       },
       {"cannot keep the day's log in history: history/19950714.dat: Permission "
        "denied"}},
      {"a full disk",
       [&](MemoryFileSystem& board) {
         // A link writes no bytes of the log, so the full disk can only be met by the copy that is
         // made when links are refused.
         board.refuse_links();
         board.fail_write("history/19950714.dat", 4, full);
       },
       {"cannot keep the day's log in history: history/19950714.dat: No space left "
        "on device"}},
      {"a log that cannot be read to compare",
       [&](MemoryFileSystem& board) {
         // The log is read for comparison only when the day's first name is already taken, so that
         // name has to exist for the read to fail.
         board.add_file("history/19950714.dat", "another day's log\r\n");
         board.fail_read("lastcall.dat", 0,
                         {ErrorCode::kIoError, "Input/output error"});
       },
       {"cannot keep the day's log in history: lastcall.dat: Input/output error"}},
      {"no memory to compare with",
       [&](MemoryFileSystem& board) {
         board.add_file("history/19950714.dat", "another day's log\r\n");
         test_blocks::refuse(0);
       },
       {"cannot keep the day's log in history: history/19950714.dat: out of memory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fresh;
    files = std::move(fresh);
    // The rows share one list of failures, and each expects exactly its own message.
    failures.errors.clear();
    files.add_file("lastcall.dat", kLog);
    files.add_file("history/19950701.dat", "old");
    files.add_file("history/19950702.dat", "old");
    c.fault(files);
    // A limit of one day would remove both old files if the log had been kept. They must stay when
    // it was not, or a failing rollover would lose old days without gaining the new one.
    keep_day(env, "07-14-1995", 1);
    // Lifts the refusal of memory that the last row sets, which would otherwise last beyond the
    // call under test.
    test_blocks::refuse(-1);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(files.contents("history/19950701.dat"), "old");
    EXPECT_EQ(files.contents("history/19950714.dat.zorva-new"), std::nullopt);
    // Holds both when the name does not exist and when another file's bytes are still there, so it
    // serves every row.
    EXPECT_NE(files.contents("history/19950714.dat"), kLog);
  }
}

TEST_F(KeepDayTest, AMissingFolderIsMadeWhenThereIsALogToKeep) {
  // Without a log the call ends before it touches the folder, so no empty folder is left behind.
  keep_day(env, "07-14-1995", 30);
  EXPECT_FALSE(made("create the directory"));
  EXPECT_EQ(failures.errors, std::vector<Error>{});

  files.add_file("lastcall.dat", kLog);
  keep_day(env, "07-14-1995", 30);
  EXPECT_TRUE(made("create the directory history"));
  EXPECT_EQ(kept(), std::vector<std::string>{"19950714.dat"});
  EXPECT_EQ(failures.errors, std::vector<Error>{});
}

TEST_F(KeepDayTest, AFileInTheFoldersPlaceIsReported) {
  files.add_file("lastcall.dat", kLog);
  files.add_file("history", "a file");
  keep_day(env, "07-14-1995", 30);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "cannot keep the day's log in history: history: not a "
                            "directory"});
  EXPECT_EQ(files.contents("history"), "a file");
}

TEST_F(KeepDayTest, ADayWithoutADateIsNotKeptAndSaysSo) {
  files.add_file("history/19950713.dat", "old");
  // The missing log is noticed before the bad date, so a run with nothing to keep does not
  // complain about the date.
  keep_day(env, "", 1);
  EXPECT_EQ(failures.errors, std::vector<Error>{}) << "no log, nothing to keep";

  files.add_file("lastcall.dat", kLog);
  for (const char* date : {"", "07-14-95", "tomorrow"}) {
    failures.errors.clear();
    keep_day(env, date, 1);
    EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kRefused}) << date;
  }
  // The list was cleared on each pass, so this is the message for the last date, "tomorrow"; the
  // text does not quote the date.
  EXPECT_EQ(messages()[0],
            "cannot keep the day's log in history: lastcall.dat: date.dat held no date "
            "(mm-dd-yyyy) to name the day by; it stays in yestcall.dat until the next "
            "rollover");
  EXPECT_EQ(kept(), std::vector<std::string>{"19950713.dat"});
}

TEST_F(KeepDayTest, AnOldDayThatCannotBeRemovedIsReported) {
  files.add_file("lastcall.dat", kLog);
  files.add_file("history/19950701.dat", "old");
  files.fail_create("history/19950701.dat",
                    {ErrorCode::kAccessDenied, "Permission denied"});
  // The log is kept before old days are removed, so the 14th is in place although the removal
  // fails, and the folder simply holds one day more than the limit.
  keep_day(env, "07-14-1995", 1);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"cannot remove an old day from history: "
                                     "history/19950701.dat: Permission denied"});
  EXPECT_EQ(kept(), (std::vector<std::string>{"19950701.dat", "19950714.dat"}));
}

}  // namespace
}  // namespace zorva
