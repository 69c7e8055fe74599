#include "jvm_calendar_steps.h"

#include "jvm_calendar_client.h"

namespace jvm_calendar {

void CheckIdleClock(std::ostringstream&) {}
void CheckClockTwelveHour(std::ostringstream&) {}
void CheckNetworkTime(std::ostringstream&) {}

}  // namespace jvm_calendar
