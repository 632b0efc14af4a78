#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva {
namespace {

TEST(AppendPlanTest, StartsAtTheFirst26AmongTheLastBytes) {
  const std::string before(200, 'x');
  const std::string far(kAppendSearchLength, 'y');
  static const struct {
    std::string file;
    AppendPlan plan;
  } cases[] = {
      {"", {0, ""}},
      {"abc\r\n", {5, ""}},
      {"abc\x1a", {3, "\x1a"}},
      {"a\x1a"
       "b\x1a",
       {1,
        "\x1a"
        "b\x1a"}},
      // Only the last kAppendSearchLength bytes are searched.
      {"\x1a" + far, {kAppendSearchLength + 1, ""}},
      {"\x1a" + far.substr(1), {0, "\x1a" + far.substr(1)}},
      {before + "\x1a" + "tail", {200, "\x1atail"}},
      {"\x1a" + before + "\x1a" + "z", {201, "\x1az"}},
  };
  for (const auto& c : cases) {
    // From the whole file, and from just the bytes a file system reads of it.
    const std::string_view file = c.file;
    const std::string_view tail =
        file.substr(file.size() - append_tail_length(file.size()));
    EXPECT_EQ(plan_append(file.size(), file), c.plan) << testing::PrintToString(c.file);
    EXPECT_EQ(plan_append(file.size(), tail), c.plan) << testing::PrintToString(c.file);
  }
}

}  // namespace
}  // namespace zorva
