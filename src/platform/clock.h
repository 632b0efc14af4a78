// The system clock, read through a seam so that tests can fix the instant.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// An instant of local time, as the calendar and the wall clock show it.
struct LocalTime {
  int year = 0;        // four digits, e.g. 2026
  int month = 0;       // 1 to 12
  int day = 0;         // 1 to 31
  int hour = 0;        // 0 to 23
  int minute = 0;      // 0 to 59
  int second = 0;      // 0 to 60 (a leap second)
  int hundredths = 0;  // whole hundredths of the second, 0 to 99

  bool operator==(const LocalTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The current local time. Read afresh on every call.
  virtual LocalTime now() = 0;
};

// The real clock: local time by the C library's time zone rules (TZ).
class SystemClock : public Clock {
 public:
  LocalTime now() override;
};

// A clock that stands still at `time` until it is moved: one instant for a whole
// run, or the instant a test needs.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime at = {}) : time(at) {}
  LocalTime now() override { return time; }

  LocalTime time;  // what now() answers
};

// The date as zorva writes it: "mm-dd-yyyy", each part zero-padded.
std::string date_text(const LocalTime& time);

// A day of the calendar, in the order that compares days.
struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;

  auto operator<=>(const CalendarDay&) const = default;
};

// Whether `day` is a day of the Gregorian calendar: a month of 1 to 12, and a day
// that the month has (February has its 29th in leap years only).
bool is_calendar_day(const CalendarDay& day);

// The day that `text` names as date_text() writes it, "mm-dd-yyyy" with two, two
// and four digits, when it is a day of the calendar: "02-30-2027" names none.
std::optional<CalendarDay> read_date_text(std::string_view text);

// The time of day as zorva writes it: "hh:mm:ss", brought to the nearest second
// (50 hundredths or more count as the next second, carried into the minute and the
// hour). The hour is not wrapped: the last half second of a day reads 24:00:00.
std::string time_text(const LocalTime& time);

}  // namespace zorva
