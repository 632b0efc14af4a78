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
