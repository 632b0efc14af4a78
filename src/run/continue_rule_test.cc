/*
 * Feeds errors straight to a ContinueRule and compares what reaches the captured output and error
 * text, and whether the rule counts a failure. No run is needed, since the rule sees only the
 * error and the file system it may ask.
 */
#include "run/continue_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_file_system.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

// Each error code is tried with the same message, so a difference in the result comes from the
// code alone.
TEST(ContinueRuleTest, OnlyRealFailuresAreReported) {
  const struct {
    ErrorCode code;
    std::string out;
    std::string error;
  } cases[] = {
      {ErrorCode::kNotFound, "Creating necessary data file(s)\n", ""},
      {ErrorCode::kPastEnd, "", ""},
      {ErrorCode::kGivenUp, "", ""},
      // A write after close is a fault of the run itself: never silent.
      {ErrorCode::kNotOpen, "", "zorva: what failed\n"},
      {ErrorCode::kPathNotFound, "", "zorva: what failed\n"},
      {ErrorCode::kAccessDenied, "", "zorva: what failed\n"},
      {ErrorCode::kDiskFull, "", "zorva: what failed\n"},
      {ErrorCode::kLockTimeout, "", "zorva: what failed\n"},
      {ErrorCode::kRefused, "", "zorva: what failed\n"},
      {ErrorCode::kIoError, "", "zorva: what failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    CaptureTerminal terminal;
    Console console(terminal);
    MemoryFileSystem files;
    // A new rule for each case, because failed() never goes back to false.
    ContinueRule rule(console, files);
    rule.pass_over({c.code, "what failed"});
    EXPECT_EQ(terminal.out, c.out);
    EXPECT_EQ(terminal.error, c.error);
    // A case fails exactly when it expects error text; the missing file's console line does not
    // count.
    EXPECT_EQ(rule.failed(), !c.error.empty());
  }
}

TEST(ContinueRuleTest, ADataDirectoryThatRefusesFilesIsSaidOnce) {
  CaptureTerminal terminal;
  Console console(terminal);
  MemoryFileSystem files;
  // Denies the root, the directory that the rule asks about.
  files.deny_directory("");
  ContinueRule rule(console, files);
  rule.pass_over({ErrorCode::kDataDirectoryDenied,
                  "cannot record the date of the call: date.dat: Permission denied"});
  rule.pass_over({ErrorCode::kDataDirectoryDenied,
                  "cannot open today's bulletin: TODAY.TXT: Permission denied"});
  // A failure of its own, in another directory, is still reported.
  rule.pass_over({ErrorCode::kAccessDenied,
                  "cannot open yesterday's bulletin: art/YESTERDY.TXT: Permission "
                  "denied"});
  // Comes after an unrelated failure, to show that the refusal stays said and is not repeated.
  rule.pass_over({ErrorCode::kDataDirectoryDenied,
                  "cannot record the node's last call: last2.dat: Permission denied"});
  EXPECT_EQ(
      terminal.error,
      "zorva: cannot write in the data directory: /home/bbs/zorva: Permission "
      "denied; no file there can be created, replaced or renamed; give the board's "
      "user write permission there\n"
      "zorva: cannot open yesterday's bulletin: art/YESTERDY.TXT: Permission "
      "denied\n");
  EXPECT_EQ(terminal.out, "");
  EXPECT_TRUE(rule.failed());
}

TEST(ContinueRuleTest, ARefusalThatTheDirectoryDoesNotConfirmIsReportedAsItIs) {
  // The directory takes files when asked: the failure speaks for itself.
  CaptureTerminal terminal;
  Console console(terminal);
  MemoryFileSystem files;
  ContinueRule rule(console, files);
  rule.pass_over({ErrorCode::kDataDirectoryDenied, "cannot rewrite today's log: x"});
  // Not reported, although the first refusal was told in its own words: the rule marks the refusal
  // as said before it asks the directory.
  rule.pass_over({ErrorCode::kDataDirectoryDenied, "cannot open today's bulletin: y"});
  EXPECT_EQ(terminal.error, "zorva: cannot rewrite today's log: x\n");
  EXPECT_TRUE(rule.failed());
}

}  // namespace
}  // namespace zorva
