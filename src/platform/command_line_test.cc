/*
 * Checks how argument lists become a configuration path and a mode. Both tables leave out the
 * program's name, which each loop puts in front before the call, as a real argument list has it.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorva {
namespace {

// Brackets around each argument make empty ones and outer blanks visible in a failure message.
std::string describe(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments) text += std::string("[") + argument + "]";
  return text;
}

// Blanks inside and at the end of arguments are kept: " a " and " b" join to " a   b", with three
// blanks in the middle, and lose only the first one. An empty last argument still adds its joining
// blank, so "zorva.cfg" and "" give "zorva.cfg ".
TEST(ConfigPathFromArgumentsTest, JoinsArgumentsAndDropsLeadingBlanks) {
  static const struct {
    std::vector<const char*> arguments;  // after the program's name
    std::string path;
  } cases[] = {
      {{}, ""},
      {{""}, ""},
      {{"   "}, ""},
      {{"zorva.cfg"}, "zorva.cfg"},
      {{"  ZORVA.CFG"}, "ZORVA.CFG"},
      {{"", "zorva.cfg"}, "zorva.cfg"},
      {{"my", "board.cfg"}, "my board.cfg"},
      {{" a ", " b"}, "a   b"},
      {{"zorva.cfg "}, "zorva.cfg "},
      {{"zorva.cfg", ""}, "zorva.cfg "},
      {{"\tzorva.cfg"}, "\tzorva.cfg"},
      {{" \t zorva.cfg"}, "\t zorva.cfg"},
      {{"/bbs/Node1/zorva.cfg"}, "/bbs/Node1/zorva.cfg"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"zorva"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The size of the list is the argument count. No null pointer follows the last argument, so
    // the function must stop at the count.
    EXPECT_EQ(config_path_from_arguments(static_cast<int>(argv.size()), argv.data()),
              c.path)
        << describe(c.arguments);
  }
}

// The option must match exactly, in case and blanks. " --new-day" is no option, yet the join drops
// its blank, so the path reads "--new-day zorva.cfg" in a plain run. After a real option the
// second argument is the path, even when it looks like an option itself.
TEST(ReadCommandLineTest, AnOptionOnlyAsTheFirstOfTwoArguments) {
  static const struct {
    std::vector<const char*> arguments;  // after the program's name
    CommandLine read;
  } cases[] = {
      {{"zorva.cfg"}, {Mode::kRun, "zorva.cfg"}},
      {{"--new-day", "zorva.cfg"}, {Mode::kNewDay, "zorva.cfg"}},
      {{"--new-day", "  my board.cfg"}, {Mode::kNewDay, "my board.cfg"}},
      {{"--new-day", "--help"}, {Mode::kNewDay, "--help"}},
      {{"--check", "node1.cfg"}, {Mode::kCheck, "node1.cfg"}},
      {{"--check", "--new-day"}, {Mode::kCheck, "--new-day"}},
      {{"--new-day", "--check"}, {Mode::kNewDay, "--check"}},
      // Any other command line is one path, the option and all.
      {{"--new-day"}, {Mode::kRun, "--new-day"}},
      {{"--new-day", "a", "b"}, {Mode::kRun, "--new-day a b"}},
      {{"zorva.cfg", "--new-day"}, {Mode::kRun, "zorva.cfg --new-day"}},
      {{"--new-day zorva.cfg"}, {Mode::kRun, "--new-day zorva.cfg"}},
      {{"--NEW-DAY", "zorva.cfg"}, {Mode::kRun, "--NEW-DAY zorva.cfg"}},
      {{" --new-day", "zorva.cfg"}, {Mode::kRun, "--new-day zorva.cfg"}},
      {{"--check"}, {Mode::kRun, "--check"}},
      {{"--check", "a", "b"}, {Mode::kRun, "--check a b"}},
      {{"zorva.cfg", "--check"}, {Mode::kRun, "zorva.cfg --check"}},
      {{"--Check", "zorva.cfg"}, {Mode::kRun, "--Check zorva.cfg"}},
      {{"--help"}, {Mode::kRun, "--help"}},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"zorva"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data()), c.read)
        << describe(c.arguments);
  }
}

}  // namespace
}  // namespace zorva
