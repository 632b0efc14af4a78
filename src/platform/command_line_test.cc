#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorva {
namespace {

std::string describe(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments) text += std::string("[") + argument + "]";
  return text;
}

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
    EXPECT_EQ(config_path_from_arguments(static_cast<int>(argv.size()), argv.data()),
              c.path)
        << describe(c.arguments);
  }
}

TEST(ReadCommandLineTest, NewDayOnlyAsTheFirstOfTwoArguments) {
  static const struct {
    std::vector<const char*> arguments;  // after the program's name
    CommandLine read;
  } cases[] = {
      {{"zorva.cfg"}, {false, "zorva.cfg"}},
      {{"--new-day", "zorva.cfg"}, {true, "zorva.cfg"}},
      {{"--new-day", "  my board.cfg"}, {true, "my board.cfg"}},
      {{"--new-day", "--help"}, {true, "--help"}},
      // Any other command line is one path, --new-day and all.
      {{"--new-day"}, {false, "--new-day"}},
      {{"--new-day", "a", "b"}, {false, "--new-day a b"}},
      {{"zorva.cfg", "--new-day"}, {false, "zorva.cfg --new-day"}},
      {{"--new-day zorva.cfg"}, {false, "--new-day zorva.cfg"}},
      {{"--NEW-DAY", "zorva.cfg"}, {false, "--NEW-DAY zorva.cfg"}},
      {{" --new-day", "zorva.cfg"}, {false, "--new-day zorva.cfg"}},
      {{"--help"}, {false, "--help"}},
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
