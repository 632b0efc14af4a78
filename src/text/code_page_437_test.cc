#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zorva {
namespace {

TEST(CodePage437Test, BytesShowAsThePcScreenDoes) {
  static const struct {
    int byte;
    const char* shown;
  } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x09, "○"},      {0x0A, "◙"}, {0x0D, "♪"},
      {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"}, {0x20, " "},      {0x40, "@"}, {0x7E, "~"},
      {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xA9, "⌐"},      {0xB0, "░"}, {0xB3, "│"},
      {0xC4, "─"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"},      {0xE3, "π"}, {0xE6, "µ"},
      {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_to_utf8(static_cast<unsigned char>(c.byte)), c.shown)
        << "byte " << c.byte;
  }
}

// Every byte is a character of its own, so no two bytes show alike (but byte 0,
// blank like the space), and each is whole UTF-8: a lead byte and the
// continuation bytes it announces.
TEST(CodePage437Test, EveryByteIsADistinctWholeCharacter) {
  std::set<std::string> seen;
  for (int byte = 0; byte < 256; ++byte) {
    std::string shown(cp437_to_utf8(static_cast<unsigned char>(byte)));
    ASSERT_FALSE(shown.empty()) << "byte " << byte;
    auto lead = static_cast<unsigned char>(shown[0]);
    std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    EXPECT_EQ(shown.size(), size) << "byte " << byte;
    for (std::size_t i = 1; i < shown.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(shown[i]) & 0xC0, 0x80) << "byte " << byte;
    }
    if (byte == 0) continue;
    EXPECT_TRUE(seen.insert(shown).second) << "byte " << byte << " shows as another";
  }
}

}  // namespace
}  // namespace zorva
