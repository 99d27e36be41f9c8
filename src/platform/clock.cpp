/*
 * Gives the local time, from the test source when one is set and otherwise from the system clock.
 */
#include "platform/clock.h"

#include <ctime>

namespace zk {

namespace {
std::function<LocalDateTime()>& Source() {
  static std::function<LocalDateTime()> source;
  return source;
}
}  // namespace

LocalDateTime NowLocal() {
  if (Source()) return Source()();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void SetClockSource(std::function<LocalDateTime()> source) { Source() = std::move(source); }

}  // namespace zk
