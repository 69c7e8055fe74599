#include "jvm_calendar_steps.h"

#include "jvm_calendar_client.h"

namespace jvm_calendar {

void CheckAlarmClock(std::ostringstream&) {}

}  // namespace jvm_calendar
