/*
 * Pins the date and time texts with tables of fixed instants; no clock is read. The rows sit on
 * both sides of 50 hundredths and at the ends of a minute, an hour and a day.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_platform.h"

namespace zorva {
namespace {

TEST(ClockTest, DateTextIsMonthDayYearZeroPadded) {
  const struct {
    LocalTime time;
    std::string text;
  } cases[] = {
      {local_time(2001, 3, 9), "03-09-2001"},
      {local_time(1999, 12, 31), "12-31-1999"},
      {local_time(2026, 10, 1), "10-01-2026"},
      {local_time(995, 1, 10), "01-10-0995"},
      // The time of day never carries into the date.
      {local_time(1999, 12, 31, 23, 59, 59, 99), "12-31-1999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_text(c.time), c.text) << c.text;
  }
}

// At 10:59:59.50 the second reaches 60 and carries into the minute, which reaches 60 and carries
// into the hour: 11:00:00. A rounded leap second reaches 61 but still carries just one minute,
// because the second is set to 0 and not reduced by 60.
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
    const LocalTime time =
        local_time(1999, 12, 31, c.hour, c.minute, c.second, c.hundredths);
    EXPECT_EQ(time_text(time), c.text)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

}  // namespace
}  // namespace zorva
