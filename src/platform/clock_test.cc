/*
 * Checks the text forms of dates and times against tables of cases: dates are written and read
 * back, times are only written, with their rounding. The tables lean on the edges, where a carry,
 * a leap year or a malformed text decides the result.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <optional>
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

// Rounding can carry twice: 23:59:59.50 makes second 60, which becomes 0 and minute 60, which
// becomes 0 and hour 24, giving "24:00:00". At 49 hundredths nothing moves. A second of 60 carries
// once only, even with 50 hundredths on top.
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
    // The date is a filler, since time_text reads only the time fields.
    const LocalTime time =
        local_time(1999, 12, 31, c.hour, c.minute, c.second, c.hundredths);
    EXPECT_EQ(time_text(time), c.text)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

// The refused texts fail in different ways: a wrong length, a wrong separator, or the right form
// with a month or day that the calendar lacks.
TEST(ClockTest, ADateTextIsReadAsTheDayOfTheCalendarItNames) {
  const struct {
    std::string text;
    std::optional<CalendarDay> day;
  } cases[] = {
      {"07-14-1995", CalendarDay{1995, 7, 14}},
      {"12-31-1999", CalendarDay{1999, 12, 31}},
      {"02-29-2000", CalendarDay{2000, 2, 29}},  // a leap year by 400
      {"02-29-2024", CalendarDay{2024, 2, 29}},
      {"02-29-1900", std::nullopt},  // no leap year by 100
      {"02-29-2027", std::nullopt},
      {"02-30-2024", std::nullopt},
      {"04-31-2026", std::nullopt},
      {"11-31-2026", std::nullopt},
      {"13-01-2026", std::nullopt},
      {"00-10-2026", std::nullopt},
      {"10-00-2026", std::nullopt},
      {"7-14-1995", std::nullopt},
      {"07/14/1995", std::nullopt},
      {"07-14-1995 ", std::nullopt},
      {"07-14-95", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_date_text(c.text), c.day) << c.text;
  }
  // What date_text writes is read back as its day.
  for (const LocalTime& time : {local_time(2001, 3, 9), local_time(995, 1, 10)}) {
    // The year 995 shows why the padding matters: it is written as "0995", which keeps the ten
    // characters that the reader demands.
    EXPECT_EQ(read_date_text(date_text(time)),
              (CalendarDay{time.year, time.month, time.day}));
  }
}

}  // namespace
}  // namespace zorva
