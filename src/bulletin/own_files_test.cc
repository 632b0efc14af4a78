#include "bulletin/own_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace zorva {
namespace {

// A board whose data directory holds its state files, a day kept in "history",
// and the door information file in a folder of the node's.
MemoryFileSystem board_files() {
  MemoryFileSystem files;
  for (const char* path : {"board.cfg", "node1/DOOR.SYS", "date.dat", "lastcall.dat",
                           "last1.dat", "history/20261220.dat", "TODAY.TXT"}) {
    // The contents stay empty because bulletin_refusal compares places and reads no file.
    files.add_file(path, "");
  }
  return files;
}

// The door file is spelled with a backslash here but added with a slash in board_files, so its
// cases match only if the path is converted before it is located. An empty `last_callers` means no
// such bulletin, and the comparison skips it.
BulletinConfig config_of(const std::string& today, const std::string& yesterday,
                         const std::string& last_callers = "") {
  BulletinConfig config;
  config.config_path = "board.cfg";
  config.door_file_path = "node1\\DOOR.SYS";
  config.today_bulletin_path = today;
  config.yesterday_bulletin_path = yesterday;
  config.last_callers_path = last_callers;
  return config;
}

// An empty optional stands for "may be written"; the two texts below must equal the messages in
// own_files.cc word for word.
const std::optional<std::string> kAllowed;
const std::optional<std::string> kOwn = "names one of zorva's own files";
const std::optional<std::string> kOther = "names the other bulletin";

TEST(BulletinRefusalTest, ABulletinNeverTakesThePlaceOfZorvasOwnFiles) {
  // The node file rows probe the edges of the name rule: "last.dat" is exactly prefix plus suffix,
  // 4 + 4 = 8 characters, and still counts, while "last.txt" lacks the suffix. "history/today.txt"
  // names no existing file and is refused for its directory alone.
  const struct {
    std::string today;  // today's bulletin, yesterday's being YESTERDY.TXT
    std::optional<std::string> refusal;
  } cases[] = {
      {"TODAY.TXT", kAllowed},
      {"bulletins\\TODAY.TXT", kAllowed},
      {"date.dat", kOwn},
      {"DATE.DAT", kOwn},
      {"./Date.Dat", kOwn},
      {"bulletins\\..\\date.dat", kOwn},
      {"LASTCALL.DAT", kOwn},
      // Not there yet, but found under this name once they are.
      {"yestcall.dat", kOwn},
      {"Callers.Dat", kOwn},
      {"ZORVA.LCK", kOwn},
      {"board.cfg", kOwn},
      {"BOARD.CFG", kOwn},
      {"node1/door.sys", kOwn},
      // Any node's file, of a node that has called or not.
      {"last1.dat", kOwn},
      {"LAST12.DAT", kOwn},
      {"last.dat", kOwn},
      {"lastweek.dat", kOwn},
      {"last.txt", kAllowed},
      {"bulletins\\last1.dat", kAllowed},
      {"history", kOwn},
      {"History\\20261220.dat", kOwn},
      {"history/today.txt", kOwn},
      {"bulletins\\date.dat", kAllowed},
      {"YESTERDY.TXT", kOther},
      {"./yesterdy.txt", kOther},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files = board_files();
    const std::optional<Error> refusal =
        bulletin_refusal(files, config_of(c.today, "YESTERDY.TXT"), Bulletin::kToday);
    EXPECT_EQ(refusal ? std::optional(refusal->message) : std::nullopt, c.refusal)
        << c.today;
    // An allowed path leaves no error to read a code from.
    if (refusal) {
      EXPECT_EQ(refusal->code, ErrorCode::kRefused) << c.today;
    }
  }
}

TEST(BulletinRefusalTest, EachBulletinIsComparedWithTheOthers) {
  // Only clashes that involve `which` count: when Last Callers and yesterday's share YESTERDY.TXT,
  // today's bulletin is still allowed.
  const struct {
    const char* what;
    BulletinConfig config;
    Bulletin which;
    std::optional<std::string> refusal;
  } cases[] = {
      {"yesterday's as today's", config_of("TODAY.TXT", "today.txt"),
       Bulletin::kYesterday, kOther},
      {"Last Callers as today's", config_of("TODAY.TXT", "YESTERDY.TXT", "TODAY.TXT"),
       Bulletin::kLastCallers, kOther},
      {"Last Callers as yesterday's",
       config_of("TODAY.TXT", "YESTERDY.TXT", "YESTERDY.TXT"), Bulletin::kToday,
       kAllowed},
      {"today's as Last Callers'",
       config_of("CALLERS.TXT", "YESTERDY.TXT", "callers.txt"), Bulletin::kToday,
       kOther},
      {"no Last Callers bulletin", config_of("TODAY.TXT", "YESTERDY.TXT", ""),
       Bulletin::kToday, kAllowed},
      {"Last Callers in the state file",
       config_of("TODAY.TXT", "YESTERDY.TXT", "CALLERS.DAT"), Bulletin::kLastCallers,
       kOwn},
      {"yesterday's in today's log", config_of("TODAY.TXT", "lastcall.dat"),
       Bulletin::kYesterday, kOwn},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files = board_files();
    const std::optional<Error> refusal = bulletin_refusal(files, c.config, c.which);
    EXPECT_EQ(refusal ? std::optional(refusal->message) : std::nullopt, c.refusal)
        << c.what;
  }
}

// A bulletin that cannot be compared with one of zorva's files is not written:
// whichever look at a file fails, the bulletin is refused with that failure.
TEST(BulletinRefusalTest, ABulletinThatCannotBeComparedIsRefused) {
  const BulletinConfig config = config_of("TODAY.TXT", "YESTERDY.TXT", "CALLERS.TXT");
  MemoryFileSystem healthy = board_files();
  // The configuration must be an allowed one, since a refusal returns early and would leave the
  // later lookups out of the recorded list.
  ASSERT_EQ(bulletin_refusal(healthy, config, Bulletin::kToday), std::nullopt);
  const std::vector<std::string> operations = healthy.operation_names();
  // With an empty list the loop below would pass without testing anything.
  ASSERT_FALSE(operations.empty());
  for (std::size_t failing = 0; failing < operations.size(); ++failing) {
    MemoryFileSystem files = board_files();
    // The code matters: place_of takes kPathNotFound and kBadName to mean that the file has no
    // place, and would go on instead of refusing.
    files.fail_operation(static_cast<int>(failing),
                         {ErrorCode::kIoError, "Input/output error"});
    const std::optional<Error> refusal =
        bulletin_refusal(files, config, Bulletin::kToday);
    ASSERT_TRUE(refusal.has_value()) << operations[failing];
    EXPECT_EQ(refusal->code, ErrorCode::kIoError) << operations[failing];
    // The failure names the file as the configuration does.
    std::string named = operations[failing].substr(std::string("locate ").size());
    // The recorded operation has the converted path, while the message quotes the configured
    // spelling; of the paths compared, only this one has a separator.
    if (named == "node1/DOOR.SYS") named = "node1\\DOOR.SYS";
    // The bulletin's own lookup returns its error as it is, whereas the others go through
    // place_of, which puts the file's name in front.
    EXPECT_EQ(refusal->message,
              named == "TODAY.TXT"
                  ? "Input/output error"
                  : "cannot compare it with " + named + ": Input/output error")
        << operations[failing];
  }
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

TEST(CopyPathTest, TheBulletinsNameWithItsExtensionReplaced) {
  const struct {
    std::string bulletin;
    std::string ansi;
    std::string html;
  } cases[] = {
      {"TODAY.TXT", "TODAY.ANS", "TODAY.HTM"},
      {"today.txt", "today.ANS", "today.HTM"},
      {"TODAY", "TODAY.ANS", "TODAY.HTM"},
      {"TODAY.", "TODAY.ANS", "TODAY.HTM"},
      {"today.bulletin.txt", "today.bulletin.ANS", "today.bulletin.HTM"},
      // A dot in first place begins a name, not an extension.
      {".today", ".today.ANS", ".today.HTM"},
      {"art/.today", "art/.today.ANS", "art/.today.HTM"},
      // Only the file's own name has an extension, whichever slash ends the folder.
      {"art.d/today", "art.d/today.ANS", "art.d/today.HTM"},
      {"ART.D\\TODAY", "ART.D\\TODAY.ANS", "ART.D\\TODAY.HTM"},
      {"C:\\BBS\\TODAY.TXT", "C:\\BBS\\TODAY.ANS", "C:\\BBS\\TODAY.HTM"},
      {"/home/bbs/art/today.asc", "/home/bbs/art/today.ANS", "/home/bbs/art/today.HTM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(copy_path(c.bulletin, CopyForm::kAnsi), c.ansi) << c.bulletin;
    EXPECT_EQ(copy_path(c.bulletin, CopyForm::kHtml), c.html) << c.bulletin;
  }
}

const std::optional<std::string> kBulletin = "names a bulletin";
const std::optional<std::string> kOtherCopy = "names another copy as well";

TEST(CopyRefusalTest, ACopyNeverTakesThePlaceOfZorvasFilesABulletinOrAnotherCopy) {
  const struct {
    std::string today;  // today's bulletin
    std::string yesterday;
    std::string last_callers;
    BulletinCopies copies;
    CopyForm form;  // of today's copy, the one asked about
    std::optional<std::string> refusal;
  } cases[] = {
      {"TODAY.TXT", "YESTERDY.TXT", "", {true, true}, CopyForm::kAnsi, kAllowed},
      {"TODAY.TXT", "YESTERDY.TXT", "", {true, true}, CopyForm::kHtml, kAllowed},
      // Named as zorva's files are but for the extension, a copy is none of them;
      // in the folder history, it is.
      {"date.txt", "YESTERDY.TXT", "", {true, false}, CopyForm::kAnsi, kAllowed},
      {"callers.txt", "YESTERDY.TXT", "", {false, true}, CopyForm::kHtml, kAllowed},
      {"history/today.txt", "YESTERDY.TXT", "", {true, false}, CopyForm::kAnsi, kOwn},
      {"LAST1.TXT", "YESTERDY.TXT", "", {true, false}, CopyForm::kAnsi, kAllowed},
      {"last1.TXT", "YESTERDY.TXT", "", {true, false}, CopyForm::kAnsi, kAllowed},
      {"lastweek.dat.txt",
       "YESTERDY.TXT",
       "",
       {true, false},
       CopyForm::kAnsi,
       kAllowed},
      // A bulletin already named as a copy would be: its own copy, or another's.
      {"TODAY.ANS", "YESTERDY.TXT", "", {true, false}, CopyForm::kAnsi, kBulletin},
      {"today.htm", "YESTERDY.TXT", "", {true, true}, CopyForm::kHtml, kBulletin},
      {"TODAY.TXT", "today.ans", "", {true, false}, CopyForm::kAnsi, kBulletin},
      {"TODAY.TXT",
       "YESTERDY.TXT",
       "TODAY.HTM",
       {false, true},
       CopyForm::kHtml,
       kBulletin},
      // The Last Callers bulletin TODAY.HTM has an ANSI copy too: TODAY.ANS.
      {"TODAY.TXT",
       "YESTERDY.TXT",
       "TODAY.HTM",
       {true, false},
       CopyForm::kAnsi,
       kOtherCopy},
      // Two bulletins of one name but for their extensions share their copies.
      {"TODAY.TXT", "TODAY.DOC", "", {true, false}, CopyForm::kAnsi, kOtherCopy},
      {"TODAY.TXT",
       "YESTERDY.TXT",
       "./today",
       {false, true},
       CopyForm::kHtml,
       kOtherCopy},
      {"TODAY.TXT", "YESTERDY.TXT", "today", {true, false}, CopyForm::kHtml, kAllowed},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files = board_files();
    BulletinConfig config = config_of(c.today, c.yesterday, c.last_callers);
    config.copies = c.copies;
    const std::string what = c.today + " " + c.yesterday + " " + c.last_callers + " " +
                             copy_path(c.today, c.form);
    const std::optional<Error> refusal =
        copy_refusal(files, config, Bulletin::kToday, c.form);
    EXPECT_EQ(refusal ? std::optional(refusal->message) : std::nullopt, c.refusal)
        << what;
  }
}

}  // namespace
}  // namespace zorva
