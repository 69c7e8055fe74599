#include "jvm_calendar_steps.h"

#include "jvm_calendar_client.h"

namespace jvm_calendar {

void CheckTodoList(std::ostringstream&) {}
void CheckMeetingAlarm(std::ostringstream&) {}

}  // namespace jvm_calendar
