#include "text/text_to_number.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace zorva {
namespace {

// text_to_number looks at no more than this many bytes of a form.
constexpr std::size_t kNumberWindow = 255;
// Mantissa digits after these count as zeros.
constexpr std::size_t kSignificantDigits = 18;
// Exponents are held at this magnitude: far beyond the double range, and well
// within an int.
constexpr int kExponentLimit = 100000;

Error overflow() { return {ErrorCode::kOverflow, "overflow"}; }
Error type_mismatch() { return {ErrorCode::kTypeMismatch, "type mismatch"}; }

bool is_decimal_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `base` (8 or 16), or -1.
int digit_value(char c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (c >= '8' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `digits` (nonzero first) times ten to the power of `power`, correctly rounded.
// The text holds only digits, "e" and a sign, which read alike in every locale.
Result<double> scaled_value(const std::string& digits, int power) {
  std::string text = digits + 'e' + std::to_string(power);
  errno = 0;
  double value = std::strtod(text.c_str(), nullptr);
  // Too big a value is infinite; too small a one reads as 0 or a subnormal.
  if (errno == ERANGE && (value > 1 || value < -1)) return overflow();
  return value;
}

// The decimal form, `form` starting after the leading blanks.
Result<double> decimal_number(std::string_view form) {
  std::size_t i = 0;
  // The next byte that is not an ignored blank, or NUL at the end.
  auto peek = [&]() -> char {
    while (i < form.size() && is_decimal_blank(form[i])) ++i;
    return i < form.size() ? form[i] : '\0';
  };

  bool negative = false;
  if (char c = peek(); c == '+' || c == '-') {
    negative = c == '-';
    ++i;
  }

  std::string digits;  // the significant digits that count, nonzero first
  int power = 0;       // the power of ten that `digits` stand at
  bool has_digits = false;
  bool has_point = false;
  for (char c = peek(); is_digit(c) || (c == '.' && !has_point); c = peek()) {
    ++i;
    if (c == '.') {
      has_point = true;
      continue;
    }
    has_digits = true;
    bool significant = !digits.empty() || c != '0';
    if (significant && digits.size() < kSignificantDigits) {
      digits.push_back(c);
      if (has_point) --power;
    } else if (!significant && has_point) {
      --power;
    } else if (significant && !has_point) {
      ++power;  // counts as a zero before the point
    }
  }

  bool has_exponent = false;
  int exponent = 0;
  if (char c = peek(); c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    has_exponent = true;
    ++i;
    bool negative_exponent = false;
    if (char sign = peek(); sign == '+' || sign == '-') {
      negative_exponent = sign == '-';
      ++i;
    }
    for (char d = peek(); is_digit(d); d = peek()) {
      ++i;
      exponent = std::min(exponent * 10 + (d - '0'), kExponentLimit);
    }
    if (negative_exponent) exponent = -exponent;
  }
  char type = peek();

  double value = 0;
  if (!digits.empty()) {
    Result<double> magnitude = scaled_value(digits, power + exponent);
    if (!magnitude) return magnitude;
    if (*magnitude != 0) value = negative ? -*magnitude : *magnitude;
  }
  if (type == '%' || type == '&') {
    bool whole = has_digits && !has_point && !has_exponent;
    double low = type == '%' ? -32768.0 : -2147483648.0;
    double high = type == '%' ? 32767.0 : 2147483647.0;
    if (!whole || value < low || value > high) return type_mismatch();
  }
  return value;
}

// The radix form, `text` starting at its "&".
Result<double> radix_number(std::string_view text) {
  int base = 8;
  std::size_t prefix = 1;
  if (text.size() > 1) {
    char c = text[1];
    if (c == 'H' || c == 'h') {
      base = 16;
      prefix = 2;
    } else if (c == 'O' || c == 'o') {
      prefix = 2;
    }
  }
  std::string_view form = text.substr(prefix).substr(0, kNumberWindow);

  std::size_t i = 0;
  bool negative = false;
  if (i < form.size() && (form[i] == '+' || form[i] == '-')) {
    negative = form[i] == '-';
    ++i;
  }
  std::uint64_t value = 0;
  bool has_digits = false;
  for (; i < form.size(); ++i) {
    int digit = digit_value(form[i], base);
    if (digit < 0) break;
    value = value * base + digit;
    has_digits = true;
    if (value > 0xFFFFFFFF) return overflow();
  }
  char type = i < form.size() ? form[i] : '\0';

  auto signed_value = static_cast<std::int64_t>(value);
  if (negative) signed_value = -signed_value;
  if (type == '%' && (!has_digits || signed_value < -32768 || signed_value > 32767)) {
    return type_mismatch();
  }
  std::int64_t result;
  if (value <= 0xFFFF && !negative && type != '&') {
    result = static_cast<std::int16_t>(value);
  } else {
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (negative) result = -result;
  }
  if (type == '&' && (!has_digits || result < INT32_MIN || result > INT32_MAX)) {
    return type_mismatch();
  }
  return static_cast<double>(result);
}

}  // namespace

Result<double> text_to_number(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0.0;
  text.remove_prefix(start);
  if (text.front() == '&') return radix_number(text);
  return decimal_number(text.substr(0, kNumberWindow));
}

Result<float> to_single(double value) {
  auto single = static_cast<float>(value);
  if (single > std::numeric_limits<float>::max() ||
      single < -std::numeric_limits<float>::max())
    return overflow();
  return single;
}

}  // namespace zorva
