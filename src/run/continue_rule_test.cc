#include "run/continue_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_platform.h"

namespace zorva {
namespace {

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
    ContinueRule rule(console);
    rule.pass_over({c.code, "what failed"});
    EXPECT_EQ(terminal.out, c.out);
    EXPECT_EQ(terminal.error, c.error);
    EXPECT_EQ(rule.failed(), !c.error.empty());
  }
}

}  // namespace
}  // namespace zorva
