// The real clock on Windows: local time by the system's time zone settings.
#include <windows.h>

#include "platform/clock.h"

namespace zorva {

LocalTime SystemClock::now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {
      .year = local.wYear,
      .month = local.wMonth,
      .day = local.wDay,
      .hour = local.wHour,
      .minute = local.wMinute,
      .second = local.wSecond,
      .hundredths = local.wMilliseconds / 10,
  };
}

}  // namespace zorva
