// The real clock on POSIX systems.
#include <time.h>

#include "platform/clock.h"

namespace zorva {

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

}  // namespace zorva
