#include "text/text_to_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace zorva {
namespace {

// The value as its shortest exact text ("-0" stays "-0"), or "!" and the message.
template <typename T>
std::string describe(const Result<T>& number) {
  if (!number) return "!" + number.error().message;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *number);
  return std::string(buffer, end);
}

struct Case {
  std::string text;
  std::string expected;
};

void expect_numbers(std::span<const Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(describe(text_to_number(c.text)), c.expected)
        << testing::PrintToString(c.text);
  }
}

TEST(TextToNumberTest, DecimalForm) {
  static const Case cases[] = {
      {" 12abc", "12"},
      {"abc", "0"},
      {"", "0"},
      {"-", "0"},
      {".", "0"},
      {"E5", "0"},
      {"-0", "0"},
      {"-0.000E5", "0"},
      {"1,5", "1"},
      {"1.5E2", "150"},
      {"1.5e2", "150"},
      {"1D3", "1000"},
      {"1d-3", "0.001"},
      {"1 000", "1000"},
      {"1\t0\r0\n0", "1000"},
      {"- 1 . 5 E - 1", "-0.15"},
      {"12-5", "12"},
      {"--7", "0"},
      {"+7", "7"},
      {"1.2.3", "1.2"},
      {"1E", "1"},
      {"1E+", "1"},
      {"1E+-5", "1"},
      {"1E5.5", "1e+05"},
      {".5", "0.5"},
      {"00012.50", "12.5"},
      {"0.1", "0.1"},
      // Leading blanks are spaces, tabs and LFs. After a CR the decimal form has
      // begun, and an "&" there is its type character.
      {" \t\n&H10", "16"},
      {"\r&H10", "!type mismatch"},
      {"\r\n-2", "-2"},
  };
  expect_numbers(cases);
}

TEST(TextToNumberTest, DecimalRange) {
  static const Case cases[] = {
      {"1E400", "!overflow"},
      {"-1E400", "!overflow"},
      {"1.8E308", "!overflow"},
      {"1E99999999999999999999", "!overflow"},
      {"1E4294967296", "!overflow"},  // 2 to the 32nd, no wrap to 0
      {"1E-4294967297", "0"},
      {"1.7976931348623157E308", "1.7976931348623157e+308"},
      {"1E-400", "0"},
      {"-1E-400", "0"},
      {"1E-99999999999999999999", "0"},
      {"0E99999999999999999999", "0"},
      {"100000000000000000000000E-30", "1e-07"},
  };
  expect_numbers(cases);
}

// 9007199254740993 lies halfway between two doubles, 9007199254740992 (the even
// one) and 9007199254740994, so a digit beyond it decides the rounding, but only
// while it is among the first 18 significant digits.
TEST(TextToNumberTest, OnlyEighteenSignificantDigitsCount) {
  static const Case cases[] = {
      {"9007199254740993.01", "9007199254740994"},
      {"9007199254740993.001", "9007199254740992"},
      {"9007199254740993.0009", "9007199254740992"},
      {"000009007199254740993.001", "9007199254740992"},
      {"9007199254740993001E-3", "9007199254740992"},
      {"9007199254740993001999E-6", "9007199254740992"},
      {"0.0009007199254740993001E19", "9007199254740992"},
      {"-9007199254740993.001", "-9007199254740992"},
  };
  expect_numbers(cases);

  // A 20-digit mantissa reads as the same mantissa with digits 19 and 20 zeroed.
  static const struct {
    std::string text;
    std::string same_as;
  } pairs[] = {
      {"12345678901234567899", "12345678901234567800"},
      {"0.0012345678901234567899", "0.0012345678901234567800"},
      {"1.2345678901234567899E300", "1.2345678901234567800E300"},
  };
  for (const auto& p : pairs) {
    Result<double> number = text_to_number(p.text);
    Result<double> zeroed = text_to_number(p.same_as);
    ASSERT_TRUE(number.ok() && zeroed.ok()) << testing::PrintToString(p.text);
    EXPECT_EQ(*number, *zeroed) << testing::PrintToString(p.text);
  }
}

TEST(TextToNumberTest, RadixForm) {
  static const Case cases[] = {
      {"&HFF", "255"},
      {"&hff", "255"},
      {"&HFFFF", "-1"},
      {"&H8000", "-32768"},
      {"&H7FFF", "32767"},
      {"&HFFFF&", "65535"},
      {"&H10000", "65536"},
      {"&HFFFFFFFF", "-1"},
      {"&H80000000", "-2147483648"},
      {"&H100000000", "!overflow"},
      {"&H10000000000000000", "!overflow"},  // 2 to the 64th, no wrap to 0
      {"&O17", "15"},
      {"&o17", "15"},
      {"&17", "15"},
      {"&18", "1"},
      {"&O177777", "-1"},
      {"&O37777777777", "-1"},
      {"&O40000000000", "!overflow"},
      {"&H", "0"},
      {"&", "0"},
      {"&Q7", "0"},
      {"&H 1", "0"},
      {"&HFFG", "255"},
      {"&H+10", "16"},
      {"&H+FFFF", "-1"},
      {"&H-1", "-1"},
      {"&H-0", "0"},
      {"&H-8000", "-32768"},
      {"&H-FFFF", "-65535"},
      {"&H-80000000", "2147483648"},
      {"&H-FFFFFFFF", "1"},
      {"&HFF!", "255"},
      {"&HFFFF#", "-1"},
  };
  expect_numbers(cases);
}

TEST(TextToNumberTest, TypeCharacters) {
  static const Case cases[] = {
      {"5%", "5"},
      {"5 %", "5"},
      {"5!", "5"},
      {"5#", "5"},
      {"1.5#", "1.5"},
      {"1E2!", "100"},
      {"5x%", "5"},  // not directly after the number
      {"32767%", "32767"},
      {"-32768%", "-32768"},
      {"32768%", "!type mismatch"},
      {"-32769%", "!type mismatch"},
      {"5.5%", "!type mismatch"},
      {"5.%", "!type mismatch"},
      {"40000%", "!type mismatch"},
      {"1E2%", "!type mismatch"},
      {"1E400%", "!overflow"},
      {"%", "!type mismatch"},
      {"-%", "!type mismatch"},
      {"0%", "0"},
      {"2147483647&", "2147483647"},
      {"-2147483648&", "-2147483648"},
      {"2147483648&", "!type mismatch"},
      {"1.5&", "!type mismatch"},
      {"&", "0"},  // the radix form, not a type character
      // In the radix form "%" checks the value before its 16-bit reading...
      {"&H7FFF%", "32767"},
      {"&H8000%", "!type mismatch"},
      {"&HFFFF%", "!type mismatch"},
      {"&H-8000%", "-32768"},
      {"&H-8001%", "!type mismatch"},
      {"&H%", "!type mismatch"},
      {"&H100000000%", "!overflow"},
      // ...and "&" after its 32-bit reading.
      {"&HFFFFFFFF&", "-1"},
      {"&H80000000&", "-2147483648"},
      {"&H7FFFFFFF&", "2147483647"},
      {"&H-80000000&", "!type mismatch"},
      {"&H-7FFFFFFF&", "-2147483647"},
      {"&H&", "!type mismatch"},
  };
  expect_numbers(cases);
}

// `head`, then `count` times `fill`, then `tail`.
std::string padded(std::string_view head, std::size_t count, char fill,
                   std::string_view tail) {
  std::string text(head);
  text.append(count, fill);
  text.append(tail);
  return text;
}

TEST(TextToNumberTest, LooksAtNoMoreThan255BytesOfTheForm) {
  const Case cases[] = {
      {padded("", 300, ' ', "12"), "12"},  // leading blanks do not count
      {padded("", 253, '\r', "12"), "12"},
      {padded("", 254, '\r', "12"), "1"},
      {padded("1", 300, '0', ""), "1e+254"},
      {padded("40000", 249, '\r', "%"), "!type mismatch"},
      {padded("40000", 250, '\r', "%"), "40000"},
      {padded("&H", 253, '0', "1F"), "31"},
      {padded("&H", 254, '0', "1F"), "1"},
      {padded("&O", 253, '0', "17"), "15"},
      {padded("&", 254, '0', "17"), "1"},
      {padded("&H", 250, '0', "8000%"), "!type mismatch"},
      {padded("&H", 251, '0', "8000%"), "-32768"},
  };
  expect_numbers(cases);
}

TEST(ToSingleTest, NearestSingleOrOverflow) {
  const double max = std::numeric_limits<float>::max();
  // Halfway between the largest single and 2 to the 128th: the tie goes to the
  // even neighbour, which is beyond the range.
  const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  const struct {
    double value;
    std::string expected;
  } cases[] = {
      {10.00000001, "10"},      {0.1, "0.1"},
      {16777217.0, "16777216"},  // a tie, to the even neighbour below
      {16777219.0, "16777220"},  // a tie, to the even neighbour above
      {max, "3.4028235e+38"},   {std::nextafter(halfway, 0.0), "3.4028235e+38"},
      {halfway, "!overflow"},   {1e39, "!overflow"},
      {-1e39, "!overflow"},     {1e-50, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(to_single(c.value)), c.expected)
        << testing::PrintToString(c.value);
  }
}

TEST(ToSingleTest, NumberTextsForSingleFields) {
  static const Case cases[] = {
      {"1E39", "!overflow"}, {"10.00000001", "10"}, {"3.4E38", "3.4e+38"},
      {"-32768", "-32768"},  {"&HFFFF", "-1"},
  };
  for (const Case& c : cases) {
    Result<double> number = text_to_number(c.text);
    ASSERT_TRUE(number.ok()) << testing::PrintToString(c.text);
    EXPECT_EQ(describe(to_single(*number)), c.expected)
        << testing::PrintToString(c.text);
  }
}

TEST(TextToNumberTest, FailuresCarryTheirCodes) {
  static const struct {
    std::string text;
    ErrorCode code;
  } cases[] = {
      {"1E400", ErrorCode::kOverflow},
      {"&H100000000", ErrorCode::kOverflow},
      {"5.5%", ErrorCode::kTypeMismatch},
      {"&H80000000%", ErrorCode::kTypeMismatch},
  };
  for (const auto& c : cases) {
    Result<double> number = text_to_number(c.text);
    ASSERT_FALSE(number.ok()) << testing::PrintToString(c.text);
    EXPECT_EQ(number.error().code, c.code) << testing::PrintToString(c.text);
  }
  Result<float> single = to_single(1e39);
  ASSERT_FALSE(single.ok());
  EXPECT_EQ(single.error().code, ErrorCode::kOverflow);
}

}  // namespace
}  // namespace zorva
