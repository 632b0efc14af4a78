#include "run/help.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva {
namespace {

TEST(HelpTest, OnlyTheExactWordsAreAnswered) {
  const std::string help(answer_to("--help").value_or(""));
  EXPECT_TRUE(help.starts_with("Usage: zorva CONFIGURATION-FILE\n")) << help;
  EXPECT_TRUE(help.ends_with("\n")) << help;
  for (const char* option : {"--new-day", "--check"}) {
    EXPECT_NE(
        help.find("\n       zorva " + std::string(option) + " CONFIGURATION-FILE\n"),
        std::string::npos)
        << help;
  }
  EXPECT_EQ(answer_to("-h"), answer_to("--help"));
  EXPECT_EQ(answer_to("--version"), "zorva 2.0\n");

  // Everything else names a configuration file, a board's ZORVA.CFG as much as a
  // file that happens to be called like an option.
  for (const char* command_line :
       {"", "zorva.cfg", "--HELP", "-H", "--Version", "--help extra", "-h zorva.cfg",
        "--version ", "--help\t", "-help", "--", "-V", "/?"}) {
    EXPECT_EQ(answer_to(command_line), std::nullopt) << command_line;
  }
}

}  // namespace
}  // namespace zorva
