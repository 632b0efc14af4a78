/*
 * Checks console_attribute() against the bytes that Console itself writes, caught in a
 * CaptureTerminal, so both ends of the colour path are tested together. The expected values are
 * built from the Windows attribute bits.
 */
#include "platform/win32_terminal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/console.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

// The codes come from the Console itself, so the two cannot drift apart.
std::string code_of(Colour colour) {
  CaptureTerminal terminal;
  terminal.colour = true;
  Console console(terminal);
  console.set_colour(colour);
  return terminal.out;
}

TEST(Win32ConsoleTest, ColourCodesBecomeAttributesOnTheSameBackground) {
  // White text on blue has background bits to lose: a result that forgot them would differ from
  // each expected value.
  const WORD white_on_blue =
      BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  const WORD bright = FOREGROUND_INTENSITY;
  static const struct {
    Colour colour;
    WORD foreground;
  } cases[] = {
      {Colour::kLightRed, FOREGROUND_RED},
      {Colour::kLightGreen, FOREGROUND_GREEN},
      {Colour::kYellow, FOREGROUND_RED | FOREGROUND_GREEN},
  };
  for (const auto& c : cases) {
    const std::string code = code_of(c.colour);
    EXPECT_EQ(console_attribute(code, white_on_blue),
              BACKGROUND_BLUE | c.foreground | bright)
        << testing::PrintToString(code);
  }

  CaptureTerminal terminal;
  terminal.colour = true;
  Console console(terminal);
  console.set_colour(Colour::kYellow);
  // Drops the yellow code, so that only what finish() writes, the reset, is left to test.
  terminal.out.clear();
  console.finish();
  EXPECT_EQ(console_attribute(terminal.out, white_on_blue), white_on_blue);
  EXPECT_EQ(console_attribute("ZORVA", white_on_blue), std::nullopt);
  EXPECT_EQ(console_attribute("\n", white_on_blue), std::nullopt);
}

}  // namespace
}  // namespace zorva
