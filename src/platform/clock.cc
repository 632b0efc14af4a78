#include "platform/clock.h"

#include <time.h>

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

LocalTime SystemClock::now() {
  timespec instant{};
  clock_gettime(CLOCK_REALTIME, &instant);
  // localtime_r need not read TZ by itself.
  tzset();
  tm local{};
  localtime_r(&instant.tv_sec, &local);
  return {
      .year = local.tm_year + 1900,
      .month = local.tm_mon + 1,
      .day = local.tm_mday,
      .hour = local.tm_hour,
      .minute = local.tm_min,
      .second = local.tm_sec,
      .hundredths = static_cast<int>(instant.tv_nsec / 10'000'000),
  };
}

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
