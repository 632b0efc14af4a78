#include "history/caller_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "platform/memory_file_system.h"
#include "platform/test_blocks.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

using namespace std::string_literals;

const std::string kLog(kTodayLogPath);

std::string spaces(int count) { return std::string(count, ' '); }

CallerEntry night_owl() {
  return {.display_name = "NIGHT OWL",
          .city = "LAKESIDE",
          .on_time = "14:02",
          .off_time = "14:37",
          .call_date = "07-14",
          .speed = "LOCAL",
          .total_calls = "127",
          .node = "2",
          .level_label = "Member",
          .name_as_typed = "NIGHT OWL"};
}

// The log line of night_owl(), 73 bytes and CR LF.
const std::string kNightOwlLine = "NIGHT OWL" + spaces(8) + "LAKESIDE" + spaces(12) +
                                  "14:02" + spaces(2) + "14:37" + spaces(2) + "LOCAL" +
                                  spaces(2) + "127" + spaces(3) + "2" + spaces(2) +
                                  "Member\r\n";

// The log line of night_owl() under another name of at most 17 bytes.
std::string line_of(const std::string& name) {
  return name + spaces(17 - static_cast<int>(name.size())) + kNightOwlLine.substr(17);
}

// line_of(name) as a log with Unix line ends holds it.
std::string unix_line_of(const std::string& name) {
  std::string line = line_of(name);
  return line.substr(0, line.size() - 2) + "\n";
}

// `entry` (night_owl() when not given) with `field` set to `value`.
CallerEntry with(std::string CallerEntry::*field, const std::string& value,
                 CallerEntry entry = night_owl()) {
  entry.*field = value;
  return entry;
}

std::string formatted(const CallerEntry& entry) {
  MemoryFileSystem files;
  auto writer = ColumnWriter::open_output(files, "line");
  EXPECT_TRUE(writer.ok());
  EXPECT_TRUE(format_log_line(*writer, entry).ok());
  EXPECT_TRUE(writer->close().ok());
  return files.contents("line").value_or("");
}

TEST(FormatLogLineTest, FieldsLandInTheirColumns) {
  const std::string first45 =
      "NIGHT OWL" + spaces(8) + "LAKESIDE" + spaces(12) + "14:02" + spaces(2);
  // Each case changes night_owl() in the fields it names.
  const struct {
    const char* what;
    CallerEntry entry;
    std::string expected;
  } cases[] = {
      {"the worked example", night_owl(), kNightOwlLine},
      {"speed 300, one call, node 12",
       with(&CallerEntry::speed, "300",
            with(&CallerEntry::total_calls, "9", with(&CallerEntry::node, "12"))),
       first45 + "14:37" + spaces(4) + "300" + spaces(4) + "9" + spaces(2) + "12" +
           spaces(2) + "Member\r\n"},
      {"four-byte speed and calls",
       with(&CallerEntry::speed, "9600", with(&CallerEntry::total_calls, "1234")),
       first45 + "14:37" + spaces(3) + "9600" + spaces(1) + "1234" + spaces(3) + "2" +
           spaces(2) + "Member\r\n"},
      {"fields too long or empty are left out",
       with(&CallerEntry::speed, "115200",
            with(&CallerEntry::total_calls, "12345",
                 with(&CallerEntry::node, "123", with(&CallerEntry::level_label, "")))),
       first45 + "14:37" + spaces(18) + "\r\n"},
      {"no speed, calls or node",
       with(&CallerEntry::speed, "",
            with(&CallerEntry::total_calls, "", with(&CallerEntry::node, ""))),
       first45 + "14:37" + spaces(18) + "Member\r\n"},
      {"a 17-byte name runs into the city",
       with(&CallerEntry::display_name, "ABCDEFGHIJKLMNOPQ"),
       "ABCDEFGHIJKLMNOPQLAKESIDE" + kNightOwlLine.substr(25)},
      {"a 7-byte time of call runs into the time of leaving",
       with(&CallerEntry::on_time, "2:02 pm"),
       "NIGHT OWL" + spaces(8) + "LAKESIDE" + spaces(12) + "2:02 pm14:37" +
           kNightOwlLine.substr(49)},
      {"an 8-byte time of call breaks the line",
       with(&CallerEntry::on_time, "02:02 pm"),
       "NIGHT OWL" + spaces(8) + "LAKESIDE" + spaces(12) + "02:02 pm\r\n" + spaces(44) +
           kNightOwlLine.substr(44)},
      {"codes, commas and bytes above 127 as they are",
       with(&CallerEntry::display_name, "@X0C\"Bj\x94rn, Jr"),
       "@X0C\"Bj\x94rn, Jr" + spaces(3) + kNightOwlLine.substr(17)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatted(c.entry), c.expected) << c.what;
  }
}

TEST(NameInLogLineTest, IsTheDisplayNameTheLineStartsWith) {
  for (const char* name :
       {"NIGHT OWL", "ABCDEFGHIJKLMNOPQ", "A", "@X0C\"Bj\x94rn, Jr"}) {
    EXPECT_EQ(name_in_log_line(formatted(with(&CallerEntry::display_name, name))), name)
        << name;
  }
  EXPECT_EQ(name_in_log_line(""), "");
}

class AddCallTest : public testing::Test, protected InMemoryRun {
 protected:
  CallerEntry caller(const std::string& name) {
    CallerEntry entry = night_owl();
    entry.display_name = entry.name_as_typed = name;
    return entry;
  }

  void add(const std::string& name) { add_call(env, caller(name)); }
};

TEST_F(AddCallTest, TheFirstCallCreatesTheLogAndIsAnnounced) {
  add("NIGHT OWL");
  EXPECT_EQ(terminal.out, "Adding data for NIGHT OWL to LASTCALL.DAT.\n");
  EXPECT_EQ(files.contents(kLog), kNightOwlLine);
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{});
  EXPECT_EQ(files.paths(), std::vector<std::string>{kLog});
}

TEST_F(AddCallTest, TheLogStaysNewestFirst) {
  for (const char* name : {"FIRST", "SECOND", "THIRD", "FOURTH"}) add(name);
  const std::string expected =
      line_of("FOURTH") + line_of("THIRD") + line_of("SECOND") + line_of("FIRST");
  EXPECT_EQ(files.contents(kLog), expected);
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{});
  // Every call added is on the disk.
  files.power_cut();
  EXPECT_EQ(files.contents(kLog), expected);
}

TEST_F(AddCallTest, OddLogEndsAreKeptAsTheyRead) {
  const struct {
    const char* what;
    std::string old_log;
    std::string expected;
  } cases[] = {
      {"a last line without a line end is joined to the new line", "OLDER\r\nOLD",
       "OLD" + line_of("NEW") + "OLDER\r\n"},
      {"the end-of-file mark is overwritten", "OLD\r\n\x1a",
       line_of("NEW") + "OLD\r\n"},
      {"an empty line keeps its place", "OLD\r\n\r\nOLDER\r\n",
       line_of("NEW") + "OLD\r\n\r\nOLDER\r\n"},
      // Lines that do not stand in the log as their bytes are written anew.
      {"NUL bytes are dropped", "O\0LD\r\0\nOLDER\r\n"s,
       line_of("NEW") + "OLD\r\nOLDER\r\n"},
      {"a CR alone ends a line", "OLD\rOLDER\r\n", line_of("NEW") + "OLD\r\nOLDER\r\n"},
      {"an empty log", "", line_of("NEW")},
      {"LF line ends read as line ends", "OLDER\nOLD\n",
       line_of("NEW") + "OLDER\r\nOLD\r\n"},
      {"LF line ends, the last line without one", "OLDER\nOLD",
       "OLD" + line_of("NEW") + "OLDER\r\n"},
      // The new line overwrites the mark and 74 of the 127 bytes after it; the
      // rest reads back as the last line.
      {"a mark 128 bytes before the end",
       "OLD\r\n\x1a" + std::string(125, 'y') + "\r\n",
       std::string(51, 'y') + "\r\nOLD\r\n" + line_of("NEW")},
  };
  for (const auto& c : cases) {
    files.add_file(kLog, c.old_log);
    add("NEW");
    EXPECT_EQ(files.contents(kLog), c.expected) << c.what;
  }
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{});
}

TEST_F(AddCallTest, AMarkBeforeTheNewLineKeepsTheLogAsAppended) {
  // Each mark stands 129 bytes or more before the end: the append goes after the
  // last byte, where no read reaches it.
  const std::string far = "\x1a" + std::string(126, 'y') + "\r\n";
  const std::string unix_log = "OLDER\nOLD\n\x1a" + std::string(140, 'y') + "\n";
  const struct {
    const char* what;
    std::string old_log;
    std::string expected;
  } cases[] = {
      {"after a line", line_of("OLDER") + far, line_of("OLDER") + far + line_of("NEW")},
      {"before the first line", far, far + line_of("NEW")},
      // Appended with CR LF, the line would join the lines before the mark into
      // one: it ends with an LF, as they do.
      {"after lines with Unix line ends", unix_log, unix_log + unix_line_of("NEW")},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    board.files.add_file(kLog, c.old_log);
    EXPECT_TRUE(add_call(board.env, caller("NEW")).in_log) << c.what;
    EXPECT_EQ(board.files.contents(kLog), c.expected) << c.what;
    EXPECT_EQ(board.files.paths(), std::vector<std::string>{kLog}) << c.what;
    ASSERT_EQ(board.failure_codes(), std::vector<ErrorCode>{ErrorCode::kRefused})
        << c.what;
    EXPECT_EQ(board.failures.errors[0].message,
              "cannot rewrite today's log: lastcall.dat: an end-of-file mark stands "
              "before the new line")
        << c.what;
    // The appended line is on the disk although no rewrite took the log's place.
    board.files.power_cut();
    EXPECT_EQ(board.files.contents(kLog), c.expected) << c.what << ", power cut";
  }
}

TEST_F(AddCallTest, ALogWithUnixLineEndsIsNeverLeftJoined) {
  // Whatever fails, and wherever a run is killed or the power is cut, the log is
  // as it was, rewritten whole with CR LF, or as it was with the new line at its
  // end in the log's own line ends; the call is said to be in the log only when it
  // is, and on the disk.
  const std::string old_log = "OLDER\nOLD\n";
  const std::string rewritten = line_of("NEW") + "OLDER\r\nOLD\r\n";
  const std::string appended = old_log + unix_line_of("NEW");
  auto expect_whole = [&](InMemoryRun& board, const std::string& what) {
    const auto log = board.files.contents(kLog);
    EXPECT_TRUE(log == old_log || log == rewritten || log == appended)
        << what << ": " << log.value_or("");
  };
  InMemoryRun healthy;
  healthy.files.add_file(kLog, old_log);
  EXPECT_TRUE(add_call(healthy.env, caller("NEW")).in_log);
  ASSERT_EQ(healthy.files.contents(kLog), rewritten);
  const std::vector<std::string> operations = healthy.files.operation_names();
  for (std::size_t failing = 0; failing < operations.size(); ++failing) {
    const std::string what = "failing " + operations[failing];
    InMemoryRun board;
    board.files.add_file(kLog, old_log);
    board.files.fail_operation(static_cast<int>(failing),
                               {ErrorCode::kIoError, "Input/output error"});
    const AddedCall added = add_call(board.env, caller("NEW"));
    expect_whole(board, what);
    EXPECT_EQ(board.failure_codes(), std::vector<ErrorCode>{ErrorCode::kIoError})
        << what;
    EXPECT_EQ(board.files.paths(), std::vector<std::string>{kLog}) << what;
    EXPECT_EQ(added.in_log, board.files.contents(kLog) != old_log) << what;
    board.files.power_cut();
    expect_whole(board, what + ", power cut");
  }
  for (int stop = 0; stop <= healthy.files.changes(); ++stop) {
    for (bool power_cut : {false, true}) {
      const std::string what = std::string(power_cut ? "power cut" : "killed") +
                               " after " + std::to_string(stop) + " changes";
      InMemoryRun board;
      board.files.add_file(kLog, old_log);
      board.files.stop_after(stop);
      add_call(board.env, caller("NEW"));
      if (power_cut) board.files.power_cut();
      expect_whole(board, what);
    }
  }
}

TEST_F(AddCallTest, ALogWithUnixLineEndsIsRewrittenWithCrLf) {
  // The log is looked through, and rewritten from, the file as it stands: the
  // cases beyond the first blocks are read in more than one piece.
  std::string long_log;
  for (int i = 0; i < 6000; ++i) long_log += "CALLER " + std::to_string(i) + "\n";
  std::string long_crlf;
  for (int i = 0; i < 6000; ++i) long_crlf += "CALLER " + std::to_string(i) + "\r\n";
  const std::string far_y(80, 'y');
  const struct {
    const char* what;
    std::string old_log;
    std::string expected;
  } cases[] = {
      {"LF line ends", "OLDER\nOLD\n", line_of("NEW") + "OLDER\r\nOLD\r\n"},
      {"beyond the first blocks", long_log, line_of("NEW") + long_crlf},
      {"NUL bytes are dropped", "OL\0D\nOLDER\n\0"s,
       line_of("NEW") + "OLD\r\nOLDER\r\n"},
      {"NUL bytes alone", std::string(300000, '\0'), line_of("NEW")},
      {"a long NUL line ahead", std::string(300000, '\0') + "OLD\n",
       line_of("NEW") + "OLD\r\n"},
      {"an end-of-file mark at the end is overwritten", "OLDER\nOLD\n\x1a",
       line_of("NEW") + "OLDER\r\nOLD\r\n"},
      // The line overwrites the mark and 74 bytes after it; the rest reads back as
      // the last line, which goes first.
      {"bytes after a mark that the line does not reach", "OLD\n\x1a" + far_y + "\n",
       std::string(6, 'y') + "\r\nOLD\r\n" + line_of("NEW")},
      {"a lone CR after a mark, overwritten by the line",
       "OLDER\nOLD\n\x1a"
       "ab\rcd",
       line_of("NEW") + "OLDER\r\nOLD\r\n"},
      // A CR that stays makes it a log with CR line ends: an LF alone is data.
      {"a CR after a mark that the line does not reach", "OLD\n\x1a" + far_y + "\r",
       std::string(6, 'y') + "\r\nOLD\n" + line_of("NEW")},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    board.files.add_file(kLog, c.old_log);
    const AddedCall added = add_call(board.env, caller("NEW"));
    EXPECT_TRUE(added.in_log) << c.what;
    EXPECT_EQ(board.files.contents(kLog), c.expected) << c.what;
    EXPECT_EQ(board.files.paths(), std::vector<std::string>{kLog}) << c.what;
    EXPECT_EQ(board.failure_codes(), std::vector<ErrorCode>{}) << c.what;
    board.files.power_cut();
    EXPECT_EQ(board.files.contents(kLog), c.expected) << c.what << ", power cut";
  }
}

TEST_F(AddCallTest, ALogWithUnixLineEndsThatCannotBeRewrittenKeepsTheCallAtItsEnd) {
  const std::string old_log = "OLDER\nOLD\n";
  const std::string too_long = "OLDER\n" + std::string(40000, 'x') + "\nOLD\n";
  // A CR after the mark that the line with CR LF would overwrite, but not the line
  // with LF alone, one byte shorter.
  const std::string cr_after_mark = old_log + "\x1a" + std::string(73, 'y') + "\r";
  const std::string no_room = "No space left on device";
  // Each rewrite writes 87 bytes, the line alone 74.
  const struct {
    const char* what;
    std::string old_log;
    std::size_t disk_full_after;  // bytes one open may write; 0 for a disk with room
    std::string failure;          // of the rewrite or its read-back
    std::string not_listed;       // why the line could not be added; empty if it was
  } cases[] = {
      {"the disk fills while it is rewritten", old_log, 80,
       "cannot rewrite today's log: lastcall.dat: " + no_room, ""},
      {"a line too long to hold", too_long, 0,
       "cannot read back today's log: lastcall.dat: line too long", ""},
      {"no room for the line either", old_log, 10,
       "cannot rewrite today's log: lastcall.dat: " + no_room, no_room},
      {"a CR that the line alone would leave", cr_after_mark, 80,
       "cannot rewrite today's log: lastcall.dat: " + no_room,
       "a CR after the end-of-file mark would stay"},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    board.files.add_file(kLog, c.old_log);
    if (c.disk_full_after > 0) {
      board.files.fail_write(kLog, c.disk_full_after, {ErrorCode::kDiskFull, no_room});
    }
    const AddedCall added = add_call(board.env, caller("NEW"));
    const bool kept = c.not_listed.empty();
    const std::string expected = kept ? c.old_log + unix_line_of("NEW") : c.old_log;
    EXPECT_EQ(added.in_log, kept) << c.what;
    EXPECT_EQ(board.files.contents(kLog), expected) << c.what;
    EXPECT_EQ(board.files.paths(), std::vector<std::string>{kLog}) << c.what;
    std::vector<std::string> messages = {c.failure};
    if (!kept) {
      messages.push_back("cannot add the caller to today's log: lastcall.dat: " +
                         c.not_listed + "; the call was not listed");
    }
    std::vector<std::string> reported;
    for (const Error& error : board.failures.errors) reported.push_back(error.message);
    EXPECT_EQ(reported, messages) << c.what;
    board.files.power_cut();
    EXPECT_EQ(board.files.contents(kLog), expected) << c.what << ", power cut";
  }
}

TEST_F(AddCallTest, ABlockThatCannotBeHadLeavesTheCallAtTheLogsEnd) {
  // Each way of rewriting the log: from its reads, by copy (the new line joined
  // to a last line without a line end), line by line (NUL bytes), and with Unix
  // line ends; and a long log, read in blocks.
  std::string long_log;
  for (int i = 0; i < 4000; ++i) long_log += line_of("CALLER " + std::to_string(i));
  const struct {
    const char* what;
    std::string old_log;
    std::string appended;  // the log with the line at its end, when it was kept so
  } cases[] = {
      {"read as it stands", line_of("OLDER"), line_of("OLDER") + line_of("NEW")},
      {"by copy", "OLDER\r\nOLD", "OLDER\r\nOLD" + line_of("NEW")},
      {"line by line", "OL\0D\r\n"s, "OL\0D\r\n"s + line_of("NEW")},
      {"with Unix line ends", "OLDER\nOLD\n", "OLDER\nOLD\n" + unix_line_of("NEW")},
      {"long", long_log, long_log + line_of("NEW")},
  };
  for (const auto& c : cases) {
    InMemoryRun healthy;
    healthy.files.add_file(kLog, c.old_log);
    test_blocks::refuse(-1);
    add_call(healthy.env, caller("NEW"));
    const long asked = test_blocks::asked();
    EXPECT_GT(asked, 0) << c.what;
    for (long refused = 0; refused < asked; ++refused) {
      const std::string what = c.what + (", block " + std::to_string(refused));
      InMemoryRun board;
      board.files.add_file(kLog, c.old_log);
      test_blocks::refuse(refused);
      const AddedCall added = add_call(board.env, caller("NEW"));
      test_blocks::refuse(-1);
      EXPECT_TRUE(added.in_log) << what;
      EXPECT_EQ(board.files.paths(), std::vector<std::string>{kLog}) << what;
      if (board.failures.errors.empty()) {
        // A writer without its buffer writes the same bytes.
        EXPECT_EQ(board.files.contents(kLog), healthy.files.contents(kLog)) << what;
        continue;
      }
      EXPECT_EQ(board.failure_codes(), std::vector<ErrorCode>{ErrorCode::kNoMemory})
          << what;
      EXPECT_TRUE(board.failures.errors[0].message.ends_with(": out of memory"))
          << what;
      EXPECT_EQ(board.files.contents(kLog), c.appended) << what;
      board.files.power_cut();
      EXPECT_EQ(board.files.contents(kLog), c.appended) << what << ", power cut";
    }
  }
}

TEST_F(AddCallTest, ALongLogIsKeptWhole) {
  std::string old_log;
  for (int i = 0; i < 1000; ++i) old_log += line_of("CALLER " + std::to_string(i));
  files.add_file(kLog, old_log);
  add("NEW");
  EXPECT_EQ(files.contents(kLog), line_of("NEW") + old_log);
}

TEST_F(AddCallTest, OddBytesFarIntoALongLogAreRewrittenAsTheyRead) {
  // The odd bytes stand beyond the first blocks that the reader takes, once the
  // log's first bytes have read as they stand.
  std::string long_log;
  for (int i = 0; i < 2000; ++i) long_log += line_of("CALLER " + std::to_string(i));
  const struct {
    const char* what;
    std::string old_log;
    std::string expected;
  } cases[] = {
      {"plain to its end", long_log, line_of("NEW") + long_log},
      {"a NUL byte", long_log + "O\0LD\r\n"s, line_of("NEW") + long_log + "OLD\r\n"},
      {"a CR alone", long_log + "OLD\rOLDER\r\n",
       line_of("NEW") + long_log + "OLD\r\nOLDER\r\n"},
      {"no line end after the last line", long_log + "OLD",
       "OLD" + line_of("NEW") + long_log},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    board.files.add_file(kLog, c.old_log);
    add_call(board.env, caller("NEW"));
    EXPECT_EQ(board.files.contents(kLog), c.expected) << c.what;
    EXPECT_EQ(board.files.paths(), std::vector<std::string>{kLog}) << c.what;
    EXPECT_EQ(board.failure_codes(), std::vector<ErrorCode>{}) << c.what;
  }
}

// Keeps every line it takes.
class KeptLines : public LineSink {
 public:
  void take(std::string_view line) override { lines.emplace_back(line); }

  std::vector<std::string> lines;
};

TEST_F(AddCallTest, TheLinesHandedOverStandOnlyWhenTheLogHoldsThem) {
  std::string long_log;
  for (int i = 0; i < 2000; ++i) long_log += line_of("CALLER " + std::to_string(i));
  const struct {
    const char* what;
    std::string old_log;
    bool fill_disk;  // the rewrite fills the disk
    bool stand;
  } cases[] = {
      {"a log of lines and line ends", line_of("OLDER") + line_of("OLDEST"), false,
       true},
      {"a long one", long_log, false, true},
      {"NUL bytes", "O\0LD\r\n"s, false, false},
      {"LF line ends", "OLDER\nOLD\n", false, false},
      {"a last line without a line end", "OLDER\r\nOLD", false, false},
      {"a mark before the new line", "\x1a" + std::string(126, 'y') + "\r\n", false,
       false},
      {"a rewrite that fills the disk", line_of("OLDER"), true, false},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    board.files.add_file(kLog, c.old_log);
    if (c.fill_disk) {
      board.files.fail_write(kLog, 100, {ErrorCode::kDiskFull, "disk full"});
    }
    KeptLines handed;
    EXPECT_EQ(add_call(board.env, caller("NEW"), &handed).handed_over, c.stand)
        << c.what;
    if (!c.stand) continue;
    std::string log;
    for (const std::string& line : handed.lines) log += line + "\r\n";
    EXPECT_EQ(log, line_of("NEW") + c.old_log) << c.what;
    EXPECT_EQ(board.files.contents(kLog), log) << c.what;
  }
}

TEST_F(AddCallTest, TellsWhetherTheLineReachedTheLog) {
  const Error denied{ErrorCode::kAccessDenied, "Permission denied"};
  const Error full{ErrorCode::kDiskFull, "No space left on device"};
  const std::string two_calls = line_of("OLDER") + line_of("OLDEST");
  const struct {
    const char* what;
    std::optional<std::string> old_log;  // none: no log yet
    std::function<void(MemoryFileSystem&)> fail;
    bool in_log;
  } cases[] = {
      {"a first call", std::nullopt, [](MemoryFileSystem&) {}, true},
      {"a later call", two_calls, [](MemoryFileSystem&) {}, true},
      {"a read-only log", two_calls,
       [&](MemoryFileSystem& f) { f.fail_create(kLog, denied); }, false},
      {"an append that fills the disk", two_calls,
       [&](MemoryFileSystem& f) { f.fail_write(kLog, 40, full); }, false},
      // The line is in the log, at its end.
      {"a rewrite that fills the disk", two_calls,
       [&](MemoryFileSystem& f) { f.fail_write(kLog, 100, full); }, true},
      {"a read-back refused", two_calls,
       [&](MemoryFileSystem& f) { f.fail_read(kLog, 100, full); }, true},
      {"a mark before the new line", "\x1a" + std::string(140, 'y') + "\r\n",
       [](MemoryFileSystem&) {}, true},
      {"Unix line ends, replaced", "OLDER\nOLD\n", [](MemoryFileSystem&) {}, true},
      {"Unix line ends, not replaced", "OLDER\nOLD\n",
       [&](MemoryFileSystem& f) { f.fail_create(kLog, denied); }, false},
      {"Unix line ends, no write taken", "OLDER\nOLD\n",
       [&](MemoryFileSystem& f) { f.fail_write(kLog, 10, full); }, false},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    if (c.old_log) board.files.add_file(kLog, *c.old_log);
    c.fail(board.files);
    EXPECT_EQ(add_call(board.env, caller("NEW")).in_log, c.in_log) << c.what;
    const std::string log = board.files.contents(kLog).value_or("");
    EXPECT_EQ(log.find(line_of("NEW")) != std::string::npos, c.in_log) << c.what;
  }
}

TEST_F(AddCallTest, AFailedAppendLeavesTheLogAsItWas) {
  files.add_file(kLog, line_of("OLDER") + line_of("OLDEST"));
  files.fail_create(kLog, Error{ErrorCode::kAccessDenied, "Permission denied"});
  add("NEW");
  EXPECT_EQ(files.contents(kLog), line_of("OLDER") + line_of("OLDEST"));
  ASSERT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kAccessDenied});
  EXPECT_EQ(failures.errors[0].message,
            "cannot add the caller to today's log: lastcall.dat: Permission denied");
  EXPECT_EQ(terminal.out, "Adding data for NEW to LASTCALL.DAT.\n");
}

TEST_F(AddCallTest, AFailedAppendToAMissingLogStillReadsItBack) {
  files.fail_create(kLog, Error{ErrorCode::kAccessDenied, "Permission denied"});
  add("NEW");
  EXPECT_EQ(files.contents(kLog), std::nullopt);
  EXPECT_EQ(failure_codes(),
            (std::vector<ErrorCode>{ErrorCode::kAccessDenied, ErrorCode::kNotFound}));
}

TEST_F(AddCallTest, AnAppendThatFillsTheDiskIsUndone) {
  const std::string old_log = line_of("OLDER") + "\x1a";
  files.add_file(kLog, old_log);
  files.fail_write(kLog, 40, Error{ErrorCode::kDiskFull, "No space left on device"});
  add("NEW");
  EXPECT_EQ(files.contents(kLog), old_log);
  EXPECT_EQ(files.paths(), std::vector<std::string>{kLog});
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kDiskFull});
}

TEST_F(AddCallTest, ALogThatDoesNotReadBackWholeIsNotRewritten) {
  const std::string old_log = line_of("OLDER") + line_of("OLDEST");
  const struct {
    const char* what;
    std::string log;
    bool fail_read;
    ErrorCode code;
  } cases[] = {
      {"a read refused part-way", old_log, true, ErrorCode::kIoError},
      {"a line too long to hold", old_log + std::string(40000, 'x') + "\r\n", false,
       ErrorCode::kTooLong},
  };
  for (const auto& c : cases) {
    InMemoryRun board;
    board.files.add_file(kLog, c.log);
    if (c.fail_read) {
      board.files.fail_read(kLog, 100, Error{ErrorCode::kIoError, "I/O error"});
    }
    add_call(board.env, caller("NEW"));
    // The line was appended, and put on the disk; nothing moved.
    EXPECT_EQ(board.files.contents(kLog), c.log + line_of("NEW")) << c.what;
    EXPECT_EQ(board.failure_codes(), std::vector<ErrorCode>{c.code}) << c.what;
    board.files.power_cut();
    EXPECT_EQ(board.files.contents(kLog), c.log + line_of("NEW")) << c.what;
  }
}

TEST_F(AddCallTest, ARewriteThatFillsTheDiskLeavesTheAppendedLog) {
  const std::string old_log = line_of("OLDER") + line_of("OLDEST");
  files.add_file(kLog, old_log);
  // The append's 75 bytes fit; the rewrite's 225 do not.
  files.fail_write(kLog, 100, Error{ErrorCode::kDiskFull, "No space left on device"});
  add("NEW");
  EXPECT_EQ(files.contents(kLog), old_log + line_of("NEW"));
  EXPECT_EQ(files.paths(), std::vector<std::string>{kLog});
  EXPECT_EQ(failure_codes(), std::vector<ErrorCode>{ErrorCode::kDiskFull});
  // The appended line is on the disk all the same.
  files.power_cut();
  EXPECT_EQ(files.contents(kLog), old_log + line_of("NEW"));
}

// What a listed call's bulletin is written with.
using Board = InMemoryRun;

const std::string kTodayFile = "BULL/TODAY.TXT";

BulletinConfig blue_fern() {
  BulletinConfig config;
  config.today_bulletin_path = "BULL\\TODAY.TXT";
  config.board_name = "Blue Fern";
  return config;
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The failures passed over that are not the kGivenUp of writes after the first
// failure.
std::vector<Error> first_failures(const RecordedFailures& failures) {
  std::vector<Error> errors;
  for (const Error& error : failures.errors) {
    if (error.code != ErrorCode::kGivenUp) errors.push_back(error);
  }
  return errors;
}

// The bulletin of a listed call on a board whose log holds `log`, as the run
// writes it: the call added, the lines copied from the read-back where they can be.
std::string bulletin_after_call(Board& board, const std::string& log) {
  board.files.add_file(std::string(kTodayLogPath), log);
  CallerEntry entry;
  entry.display_name = "NEW";
  entry.call_date = "07-14";
  entry.level_label = "Member";
  TodayBulletin bulletin(board.env, blue_fern(), "07-14");
  if (!add_call(board.env, entry, &bulletin).handed_over)
    bulletin.copy_records(kTodayLogPath);
  bulletin.write_foot();
  bulletin.end();
  return board.files.contents(kTodayFile).value_or("(none)");
}

// Today's bulletin written from the log `log` alone.
std::string bulletin_of(const std::string& log) {
  Board board;
  board.files.add_file(kLog, log);
  TodayBulletin bulletin(board.env, blue_fern(), "07-14");
  bulletin.copy_records(kLog);
  bulletin.write_foot();
  bulletin.end();
  return board.files.contents(kTodayFile).value_or("(none)");
}

TEST(AddCallToTodayBulletinTest, TheBulletinHoldsTheLogAsTheCallLeftIt) {
  const std::string plain = crlf_lines({"THIRD", "SECOND", "FIRST"});
  const struct {
    const char* what;
    std::string log;
    bool fail_rewrite;
  } cases[] = {
      {"a log of lines and line ends", plain, false},
      {"an empty log", "", false},
      {"a last line without a line end", "OLDER\r\nOLD", false},
      {"NUL bytes", "OL\0D\r\nOLDER\r\n"s, false},
      {"LF line ends", "OLD\nOLDER\n", false},
      {"a mark 128 bytes before the end",
       "OLD\r\n\x1a" + std::string(125, 'y') + "\r\n", false},
      {"a mark before the new line", "OLD\r\n\x1a" + std::string(126, 'y') + "\r\n",
       false},
      {"a rewrite that fills the disk", plain, true},
  };
  for (const auto& c : cases) {
    Board board;
    if (c.fail_rewrite) {
      board.files.fail_write(std::string(kTodayLogPath), 100,
                             {ErrorCode::kDiskFull, "disk full"});
    }
    const std::string written = bulletin_after_call(board, c.log);
    EXPECT_EQ(written,
              bulletin_of(board.files.contents(std::string(kTodayLogPath)).value()))
        << c.what;
    EXPECT_EQ(board.files.paths(),
              (std::vector<std::string>{kTodayFile, std::string(kTodayLogPath)}))
        << c.what;
  }
}

TEST(AddCallToTodayBulletinTest, ABulletinThatCannotBeOpenedIsReportedOnce) {
  Board board;
  board.files.fail_create(kTodayFile, {ErrorCode::kAccessDenied, "Permission denied"});
  bulletin_after_call(board, "OLDER\r\nOLD");  // its lines are not handed over
  EXPECT_EQ(first_failures(board.failures),
            (std::vector<Error>{{ErrorCode::kAccessDenied,
                                 "cannot open today's bulletin: BULL\\TODAY.TXT: "
                                 "Permission denied"}}));
  EXPECT_EQ(board.files.contents(kTodayFile), std::nullopt);
}

}  // namespace
}  // namespace zorva
