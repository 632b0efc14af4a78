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

}  // namespace
}  // namespace zorva
