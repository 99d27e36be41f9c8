// The one source of the local time (save stamps), injectable for tests.
#pragma once

#include <functional>

namespace zk {

struct LocalDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

LocalDateTime NowLocal();
// A fixed or scripted clock for tests; an empty function restores the system clock.
void SetClockSource(std::function<LocalDateTime()> source);

}  // namespace zk
