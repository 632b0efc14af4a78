#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva {
namespace {

TEST(ClockTest, DateTextIsMonthDayYearZeroPadded) {
  const struct {
    LocalTime time;
    std::string text;
  } cases[] = {
      {{.year = 2001, .month = 3, .day = 9}, "03-09-2001"},
      {{.year = 1999, .month = 12, .day = 31}, "12-31-1999"},
      {{.year = 2026, .month = 10, .day = 1}, "10-01-2026"},
      {{.year = 995, .month = 1, .day = 10}, "01-10-0995"},
      // The time of day never carries into the date.
      {{.year = 1999,
        .month = 12,
        .day = 31,
        .hour = 23,
        .minute = 59,
        .second = 59,
        .hundredths = 99},
       "12-31-1999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_text(c.time), c.text) << c.text;
  }
}

TEST(ClockTest, TimeTextIsBroughtToTheNearestSecond) {
  const struct {
    int hour, minute, second, hundredths;
    std::string text;
  } cases[] = {
      {0, 0, 0, 0, "00:00:00"},
      {9, 5, 7, 0, "09:05:07"},
      {10, 14, 59, 49, "10:14:59"},
      {10, 14, 59, 50, "10:15:00"},
      {10, 14, 30, 99, "10:14:31"},
      {10, 59, 59, 50, "11:00:00"},
      {13, 59, 58, 50, "13:59:59"},
      // The hour is not wrapped.
      {23, 59, 59, 50, "24:00:00"},
      {23, 59, 59, 49, "23:59:59"},
      // A leap second reads as the next minute's start.
      {23, 59, 60, 0, "24:00:00"},
      {23, 59, 60, 50, "24:00:00"},
      {12, 30, 60, 10, "12:31:00"},
  };
  for (const auto& c : cases) {
    const LocalTime time{.year = 1999,
                         .month = 12,
                         .day = 31,
                         .hour = c.hour,
                         .minute = c.minute,
                         .second = c.second,
                         .hundredths = c.hundredths};
    EXPECT_EQ(time_text(time), c.text)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

}  // namespace
}  // namespace zorva
