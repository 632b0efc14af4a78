#include "platform/clock.h"

#include <cstddef>

namespace zorva {
namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
// From this many hundredths on, a time counts as the next second.
constexpr int kRoundUpHundredths = 50;

// `value` in decimal, with zeros in front up to `width` digits.
std::string padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string date_text(const LocalTime& time) {
  return padded(time.month, 2) + "-" + padded(time.day, 2) + "-" + padded(time.year, 4);
}

bool is_calendar_day(const CalendarDay& day) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day.month < 1 || day.month > 12 || day.day < 1) return false;
  const bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
  return day.day <= (day.month == 2 && leap ? 29 : kDays[day.month - 1]);
}

std::optional<CalendarDay> read_date_text(std::string_view text) {
  constexpr std::string_view kForm = "00-00-0000";
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == '-' ? text[i] != '-' : !digit) return std::nullopt;
  }
  auto number = [text](std::size_t at, std::size_t length) {
    int value = 0;
    for (char c : text.substr(at, length)) value = value * 10 + (c - '0');
    return value;
  };
  const CalendarDay found{number(6, 4), number(0, 2), number(3, 2)};
  if (!is_calendar_day(found)) return std::nullopt;
  return found;
}

std::string time_text(const LocalTime& time) {
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second + (time.hundredths >= kRoundUpHundredths ? 1 : 0);
  // A leap second, rounded or not, reads as the start of the next minute.
  if (second >= kSecondsPerMinute) {
    second = 0;
    ++minute;
  }
  if (minute >= kMinutesPerHour) {
    minute = 0;
    ++hour;
  }
  return padded(hour, 2) + ":" + padded(minute, 2) + ":" + padded(second, 2);
}

}  // namespace zorva
